// This machine's x87 as the reference: each call loads the control word (the caller masks every
// exception), loads the operands unchanged with FLD m80, sets the status word's condition codes and
// flags to `before` (FLDENV, the stack top kept), runs one instruction and reads the status word
// before clearing the exceptions again.
#pragma once

#include <cstdint>

#include "runtime/fp/extended.h"

namespace emu::x87 {

struct Outcome {
  Extended value;
  std::uint16_t status = 0;
};

inline constexpr std::uint16_t default_control = 0x037F;

// Replaces the status word's flags and condition codes by those of `before` with FNSTENV and
// FLDENV; a pointer to the 28-byte environment is %[env].
#define FP_X87_SET_STATUS       \
  "fnstenv (%[env])\n\t"        \
  "movzwl 4(%[env]), %%eax\n\t" \
  "andl $0x3800, %%eax\n\t"     \
  "orw %[before], %%ax\n\t"     \
  "movw %%ax, 4(%[env])\n\t"    \
  "fldenv (%[env])\n\t"

// st(0) = a, st(1) = b; the instruction leaves its result in st(0).
#define FP_X87_BINARY(name, instruction)                                                         \
  inline Outcome name(Extended a, Extended b, std::uint16_t control, std::uint16_t before = 0) { \
    Outcome out;                                                                                 \
    unsigned char env[28];                                                                       \
    asm volatile(                                                                                \
        "fnclex\n\tfldcw %[cw]\n\tfldt %[b]\n\tfldt %[a]\n\t" FP_X87_SET_STATUS instruction      \
        "\n\tfnstsw %[sw]\n\tfstpt %[r]\n\tfstp %%st(0)\n\tfnclex\n\tfldcw %[dcw]"               \
        : [r] "=m"(out.value), [sw] "=m"(out.status)                                             \
        : [a] "m"(a), [b] "m"(b), [cw] "m"(control), [dcw] "m"(default_control), [env] "r"(env), \
          [before] "r"(before)                                                                   \
        : "eax", "memory");                                                                      \
    return out;                                                                                  \
  }

FP_X87_BINARY(add, "fadd %%st(1), %%st")
FP_X87_BINARY(subtract, "fsub %%st(1), %%st")
FP_X87_BINARY(multiply, "fmul %%st(1), %%st")
FP_X87_BINARY(divide, "fdiv %%st(1), %%st")
FP_X87_BINARY(scale, "fscale")
FP_X87_BINARY(compare, "fcom %%st(1)")
FP_X87_BINARY(compare_unordered, "fucom %%st(1)")
#undef FP_X87_BINARY

#define FP_X87_UNARY(name, instruction)                                                       \
  inline Outcome name(Extended a, std::uint16_t control, std::uint16_t before = 0) {          \
    Outcome out;                                                                              \
    unsigned char env[28];                                                                    \
    asm volatile("fnclex\n\tfldcw %[cw]\n\tfldt %[a]\n\t" FP_X87_SET_STATUS instruction       \
                 "\n\tfnstsw %[sw]\n\tfstpt %[r]\n\tfnclex\n\tfldcw %[dcw]"                   \
                 : [r] "=m"(out.value), [sw] "=m"(out.status)                                 \
                 : [a] "m"(a), [cw] "m"(control), [dcw] "m"(default_control), [env] "r"(env), \
                   [before] "r"(before)                                                       \
                 : "eax", "memory");                                                          \
    return out;                                                                               \
  }

FP_X87_UNARY(square_root, "fsqrt")
FP_X87_UNARY(round_to_integer, "frndint")
FP_X87_UNARY(examine, "fxam")
FP_X87_UNARY(negate, "fchs")
FP_X87_UNARY(absolute, "fabs")
FP_X87_UNARY(exp2_minus_1, "f2xm1")
#undef FP_X87_UNARY

// FYL2X: st(1) = y, st(0) = x; the result replaces both.
inline Outcome y_log2_x(Extended x, Extended y, std::uint16_t control, std::uint16_t before = 0) {
  Outcome out;
  unsigned char env[28];
  asm volatile("fnclex\n\tfldcw %[cw]\n\tfldt %[y]\n\tfldt %[x]\n\t" FP_X87_SET_STATUS
               "fyl2x\n\tfnstsw %[sw]\n\tfstpt %[r]\n\tfnclex\n\tfldcw %[dcw]"
               : [r] "=m"(out.value), [sw] "=m"(out.status)
               : [x] "m"(x), [y] "m"(y), [cw] "m"(control), [dcw] "m"(default_control),
                 [env] "r"(env), [before] "r"(before)
               : "eax", "memory");
  return out;
}

// FLD m32 after the status word is set: the load itself sees `before`.
inline Outcome load_single(std::uint32_t bits, std::uint16_t control, std::uint16_t before = 0) {
  Outcome out;
  unsigned char env[28];
  asm volatile("fnclex\n\tfldcw %[cw]\n\t" FP_X87_SET_STATUS
               "flds %[m]\n\tfnstsw %[sw]\n\tfstpt %[r]\n\tfnclex\n\tfldcw %[dcw]"
               : [r] "=m"(out.value), [sw] "=m"(out.status)
               : [m] "m"(bits), [cw] "m"(control), [dcw] "m"(default_control), [env] "r"(env),
                 [before] "r"(before)
               : "eax", "memory");
  return out;
}

// The single lands in the low half of the outcome's significand.
inline Outcome store_single(Extended a, std::uint16_t control, std::uint16_t before = 0) {
  Outcome out;
  std::uint32_t bits = 0;
  unsigned char env[28];
  asm volatile("fnclex\n\tfldcw %[cw]\n\tfldt %[a]\n\t" FP_X87_SET_STATUS
               "fstps %[m]\n\tfnstsw %[sw]\n\tfnclex\n\tfldcw %[dcw]"
               : [m] "=m"(bits), [sw] "=m"(out.status)
               : [a] "m"(a), [cw] "m"(control), [dcw] "m"(default_control), [env] "r"(env),
                 [before] "r"(before)
               : "eax", "memory");
  out.value = {bits, 0};
  return out;
}

#undef FP_X87_SET_STATUS

}  // namespace emu::x87
