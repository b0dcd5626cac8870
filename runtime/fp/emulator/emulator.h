// Software x87: the coprocessor's arithmetic on the 80-bit working format, bit for bit.
//
// Every operation returns the result the x87 gives with the exception masked, whatever the masks in
// the control word say, and ORs the exceptions it raises into `status`; the caller decides what an
// unmasked flag means. Precision and rounding control are taken from `control` where the x87
// applies them.
#pragma once

#include <cstdint>

#include "runtime/fp/extended.h"

namespace emu {

// Control and status word, laid out as the x87 lays them out.
struct Environment {
  std::uint16_t control = 0x1332;
  std::uint16_t status = 0;
};

namespace flag {
inline constexpr std::uint16_t invalid = 0x0001;
inline constexpr std::uint16_t denormal = 0x0002;
inline constexpr std::uint16_t zero_divide = 0x0004;
inline constexpr std::uint16_t overflow = 0x0008;
inline constexpr std::uint16_t underflow = 0x0010;
inline constexpr std::uint16_t precision = 0x0020;
inline constexpr std::uint16_t exceptions = 0x003F;
inline constexpr std::uint16_t stack_fault = 0x0040;  // the coprocessor's alone
inline constexpr std::uint16_t c0 = 0x0100;
inline constexpr std::uint16_t c1 = 0x0200;
inline constexpr std::uint16_t c2 = 0x0400;
inline constexpr std::uint16_t c3 = 0x4000;
inline constexpr std::uint16_t condition = c0 | c1 | c2 | c3;
}  // namespace flag

// FLD m32: exact widening; a signalling NaN is quieted (IE), a denormal raises DE.
Extended load_single(Environment& env, std::uint32_t bits);
// FST m32: rounds under the rounding control to single's precision and range.
std::uint32_t store_single(Environment& env, Extended x);

// FADD, FSUB, FMUL, FDIV (a op b) and FSQRT, under precision and rounding control.
Extended add(Environment& env, Extended a, Extended b);
Extended subtract(Environment& env, Extended a, Extended b);
Extended multiply(Environment& env, Extended a, Extended b);
Extended divide(Environment& env, Extended a, Extended b);
Extended square_root(Environment& env, Extended x);

// FCOM and FUCOM of a with b: C3/C2/C0 = 000 greater, 001 less, 100 equal, 111 unordered; C1
// cleared. FCOM raises IE for any NaN, FUCOM only for a signalling one.
void compare(Environment& env, Extended a, Extended b);
void compare_unordered(Environment& env, Extended a, Extended b);
// FXAM of a value: the class in C3/C2/C0 and the sign in C1; raises nothing.
void examine(Environment& env, Extended x);

// FRNDINT under the rounding control.
Extended round_to_integer(Environment& env, Extended x);
// FSCALE: x times 2 to the power of n truncated toward zero.
Extended scale(Environment& env, Extended x, Extended n);
// FYL2X: y times log2(x), to within a few units in the last place.
Extended y_log2_x(Environment& env, Extended x, Extended y);
// F2XM1: 2 to the power x, minus 1, for -1 <= x <= 1, to within a few units in the last place.
// Outside that range it returns x itself, inexact, as this machine's x87 does.
Extended exp2_minus_1(Environment& env, Extended x);

// FCHS, FABS, FLD1: exact, no exceptions (the x87 clears C1).
inline Extended negate(Environment& env, Extended x) {
  env.status &= ~flag::c1;
  return {x.significand, static_cast<std::uint16_t>(x.sign_exponent ^ extended_sign_bit)};
}
inline Extended absolute(Environment& env, Extended x) {
  env.status &= ~flag::c1;
  return {x.significand, static_cast<std::uint16_t>(x.sign_exponent & extended_max_exponent)};
}
inline Extended one(Environment& env) {
  env.status &= ~flag::c1;
  return extended_one;
}

}  // namespace emu
