// With exceptions unmasked, the software x87 still gives the masked response and raises the masked
// flags, where the x87 suppresses the operation (IE, DE, ZE) or rebiases its result (OE, UE). The
// run time reports an unmasked flag at once and never uses the result, so what it relies on is that
// the flags a report needs are the x87's under its own words: 0x1332, and pow's working word 0x133A
// (the underflow and precision exceptions masked, denormal operands handled inside). The x87's
// status is read with FNSTSW before the next waiting instruction could deliver the exception.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "runtime/fp/emulator/emulator.h"
#include "tests/runtime/fp/emulator/operands.h"

namespace emu {
namespace {

constexpr std::uint16_t default_control = 0x037F;

// The x87's status word just after `instruction` on st(0) = a, st(1) = b under `control`; the
// pending exception is cleared and the stack emptied (FNINIT) before anything waits.
#define UNMASKED_X87(name, instruction)                                                        \
  std::uint16_t name(Extended a, Extended b, std::uint16_t control) {                          \
    std::uint16_t status = 0;                                                                  \
    float single = 0;                                                                          \
    asm volatile("fninit\n\tfldcw %[cw]\n\tfldt %[b]\n\tfldt %[a]\n\t" instruction             \
                 "\n\tfnstsw %[sw]\n\tfninit\n\tfldcw %[dcw]"                                  \
                 : [sw] "=m"(status), [m] "=m"(single)                                          \
                 : [a] "m"(a), [b] "m"(b), [cw] "m"(control), [dcw] "m"(default_control)       \
                 : "memory");                                                                  \
    return status;                                                                             \
  }
UNMASKED_X87(x87_add, "fadd %%st(1), %%st")
UNMASKED_X87(x87_multiply, "fmul %%st(1), %%st")
UNMASKED_X87(x87_divide, "fdiv %%st(1), %%st")
UNMASKED_X87(x87_scale, "fscale")
UNMASKED_X87(x87_compare, "fcom %%st(1)")
UNMASKED_X87(x87_square_root, "fsqrt")
UNMASKED_X87(x87_round_to_integer, "frndint")
UNMASKED_X87(x87_exp2_minus_1, "f2xm1")
UNMASKED_X87(x87_y_log2_x, "fyl2x")  // st(1) = b (y), st(0) = a (x)
UNMASKED_X87(x87_store_single, "fsts %[m]")
#undef UNMASKED_X87

struct Operation {
  const char* name;
  std::uint16_t (*hardware)(Extended, Extended, std::uint16_t);
  std::uint16_t (*emulator)(Environment&, Extended, Extended);  // the status word after it
};

const Operation operations[] = {
    {"fadd", x87_add, [](Environment& e, Extended a, Extended b) { add(e, a, b); return e.status; }},
    {"fmul", x87_multiply,
     [](Environment& e, Extended a, Extended b) { multiply(e, a, b); return e.status; }},
    {"fdiv", x87_divide,
     [](Environment& e, Extended a, Extended b) { divide(e, a, b); return e.status; }},
    {"fscale", x87_scale,
     [](Environment& e, Extended a, Extended b) { scale(e, a, b); return e.status; }},
    {"fcom", x87_compare,
     [](Environment& e, Extended a, Extended b) { compare(e, a, b); return e.status; }},
    {"fsqrt", x87_square_root,
     [](Environment& e, Extended a, Extended) { square_root(e, a); return e.status; }},
    {"frndint", x87_round_to_integer,
     [](Environment& e, Extended a, Extended) { round_to_integer(e, a); return e.status; }},
    {"f2xm1", x87_exp2_minus_1,
     [](Environment& e, Extended a, Extended) { exp2_minus_1(e, a); return e.status; }},
    {"fyl2x", x87_y_log2_x,
     [](Environment& e, Extended a, Extended b) { y_log2_x(e, a, b); return e.status; }},
    {"fst_m32", x87_store_single,
     [](Environment& e, Extended a, Extended) { store_single(e, a); return e.status; }},
};

std::string hex(Extended x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016" PRIX64, x.sign_exponent, x.significand);
  return text;
}

// The flags that the control word leaves unmasked, but the denormal operand's.
std::uint16_t reported(std::uint16_t status, std::uint16_t control) {
  return status & ~control & flag::exceptions & ~flag::denormal;
}

// Under the run time's words, every operation on every pair of special operands raises the same
// unmasked flags on both.
TEST(Unmasked, RunTimeWordsRaiseTheX87sFlags) {
  int mismatches = 0;
  int raised = 0;  // cases with a flag to report, so that the comparison is not empty
  std::string first;
  for (const std::uint16_t control : {std::uint16_t{0x1332}, std::uint16_t{0x133A}}) {
    for (const Operation& op : operations) {
      for (const Extended& a : special_operands) {
        for (const Extended& b : special_operands) {
          Environment env{control, 0};
          const std::uint16_t emulated = reported(op.emulator(env, a, b), control);
          const std::uint16_t hardware = reported(op.hardware(a, b, control), control);
          raised += hardware != 0;
          if (emulated != hardware && mismatches++ == 0) {
            first = std::string(op.name) + " " + hex(a) + " " + hex(b) + " under " +
                    std::to_string(control) + ": emulator " + std::to_string(emulated) +
                    ", x87 " + std::to_string(hardware);
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << first;
  EXPECT_GT(raised, 1000) << raised;
}

// Where underflow is unmasked the rule does not hold: the x87 raises UE for a tiny result even when
// it is exact, the masked response (the emulator's) only when it is also inexact.
TEST(Unmasked, UnderflowUnmaskedIsNotTheX87s) {
  const Extended tiny{0x8000000000000000ull, 0x0001};  // 2^-16382
  const Extended half{0x8000000000000000ull, 0x3FFE};
  constexpr std::uint16_t control = 0x036F;
  Environment env{control, 0};
  multiply(env, tiny, half);
  EXPECT_EQ(reported(env.status, control), 0);
  EXPECT_EQ(reported(x87_multiply(tiny, half, control), control), flag::underflow);
}

}  // namespace
}  // namespace emu
