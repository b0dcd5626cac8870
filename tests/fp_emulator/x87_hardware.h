// This machine's x87 as the reference: each call loads the control word (the caller masks every
// exception), runs one instruction on operands loaded unchanged with FLD m80, and reads the status
// word before clearing the exceptions again.
#pragma once

#include <cstdint>

#include "runtime/fp/extended.h"

namespace emu::x87 {

struct Outcome {
  Extended value;
  std::uint16_t status = 0;
};

inline constexpr std::uint16_t default_control = 0x037F;

// st(0) = a, st(1) = b; the instruction leaves its result in st(0).
#define FP_X87_BINARY(name, instruction)                                                    \
  inline Outcome name(Extended a, Extended b, std::uint16_t control) {                      \
    Outcome out;                                                                            \
    asm volatile("fnclex\n\tfldcw %[cw]\n\tfldt %[b]\n\tfldt %[a]\n\t" instruction          \
                 "\n\tfnstsw %[sw]\n\tfstpt %[r]\n\tfstp %%st(0)\n\tfnclex\n\tfldcw %[dcw]" \
                 : [r] "=m"(out.value), [sw] "=m"(out.status)                               \
                 : [a] "m"(a), [b] "m"(b), [cw] "m"(control), [dcw] "m"(default_control));  \
    return out;                                                                             \
  }

FP_X87_BINARY(add, "fadd %%st(1), %%st")
FP_X87_BINARY(subtract, "fsub %%st(1), %%st")
FP_X87_BINARY(multiply, "fmul %%st(1), %%st")
FP_X87_BINARY(divide, "fdiv %%st(1), %%st")
FP_X87_BINARY(scale, "fscale")
FP_X87_BINARY(compare, "fcom %%st(1)")
FP_X87_BINARY(compare_unordered, "fucom %%st(1)")
#undef FP_X87_BINARY

#define FP_X87_UNARY(name, instruction)                                        \
  inline Outcome name(Extended a, std::uint16_t control) {                     \
    Outcome out;                                                               \
    asm volatile("fnclex\n\tfldcw %[cw]\n\tfldt %[a]\n\t" instruction          \
                 "\n\tfnstsw %[sw]\n\tfstpt %[r]\n\tfnclex\n\tfldcw %[dcw]"    \
                 : [r] "=m"(out.value), [sw] "=m"(out.status)                  \
                 : [a] "m"(a), [cw] "m"(control), [dcw] "m"(default_control)); \
    return out;                                                                \
  }

FP_X87_UNARY(square_root, "fsqrt")
FP_X87_UNARY(round_to_integer, "frndint")
FP_X87_UNARY(examine, "fxam")
FP_X87_UNARY(negate, "fchs")
FP_X87_UNARY(absolute, "fabs")
FP_X87_UNARY(exp2_minus_1, "f2xm1")
#undef FP_X87_UNARY

// FYL2X: st(1) = y, st(0) = x; the result replaces both.
inline Outcome y_log2_x(Extended x, Extended y, std::uint16_t control) {
  Outcome out;
  asm volatile(
      "fnclex\n\tfldcw %[cw]\n\tfldt %[y]\n\tfldt %[x]\n\tfyl2x\n\tfnstsw %[sw]\n\tfstpt %[r]\n\t"
      "fnclex\n\tfldcw %[dcw]"
      : [r] "=m"(out.value), [sw] "=m"(out.status)
      : [x] "m"(x), [y] "m"(y), [cw] "m"(control), [dcw] "m"(default_control));
  return out;
}

inline Outcome load_single(std::uint32_t bits, std::uint16_t control) {
  Outcome out;
  asm volatile(
      "fnclex\n\tfldcw %[cw]\n\tflds %[m]\n\tfnstsw %[sw]\n\tfstpt %[r]\n\tfnclex\n\t"
      "fldcw %[dcw]"
      : [r] "=m"(out.value), [sw] "=m"(out.status)
      : [m] "m"(bits), [cw] "m"(control), [dcw] "m"(default_control));
  return out;
}

// The single lands in the low half of the outcome's significand.
inline Outcome store_single(Extended a, std::uint16_t control) {
  Outcome out;
  std::uint32_t bits = 0;
  asm volatile(
      "fnclex\n\tfldcw %[cw]\n\tfldt %[a]\n\tfstps %[m]\n\tfnstsw %[sw]\n\tfnclex\n\t"
      "fldcw %[dcw]"
      : [m] "=m"(bits), [sw] "=m"(out.status)
      : [a] "m"(a), [cw] "m"(control), [dcw] "m"(default_control));
  out.value = {bits, 0};
  return out;
}

}  // namespace emu::x87
