// FADD and FSUB: the inline fast path for normal operands (and a normal number plus a zero).
#pragma once

#include <utility>

#include "runtime/fp/emulator/internals.h"

namespace emu {
namespace detail {

// a + b for finite nonzero operands (b's sign already flipped for a subtraction). The smaller
// magnitude is aligned into 128 bits, exactly below a shift of 64 and with a sticky bit beyond.
[[gnu::always_inline]] inline Extended add_finite(Environment& env, Unpacked a, Unpacked b) {
  if (a.exponent < b.exponent || (a.exponent == b.exponent && a.significand < b.significand)) {
    std::swap(a, b);
  }
  const std::int32_t distance = a.exponent - b.exponent;
  std::uint64_t high = b.significand;
  std::uint64_t low = 0;
  if (distance >= 64) {
    high = 0;
    low = shift_right_jam(b.significand, distance - 64);
  } else if (distance > 0) {
    high = b.significand >> distance;
    low = b.significand << (64 - distance);
  }
  std::int32_t exponent = a.exponent;
  if (a.sign == b.sign) {
    std::uint64_t sum = a.significand + high;
    if (sum < a.significand) {  // carry out of the integer bit
      low = (low >> 1) | (low & 1) | (sum << 63);
      sum = (sum >> 1) | extended_integer_bit;
      ++exponent;
    }
    return round_and_pack_controlled(env, a.sign, exponent, sum, low);
  }
  std::uint64_t difference_low = 0 - low;
  std::uint64_t difference = a.significand - high - (low != 0);
  if ((difference >> 63) == 0) {
    if (difference == 0) {
      if (difference_low == 0) {
        env.status &= ~flag::c1;
        return zero_of(rounding_of(env) == Rounding::down);
      }
      difference = difference_low;
      difference_low = 0;
      exponent -= 64;
    }
    const int shift = std::countl_zero(difference);
    if (shift != 0) {
      difference = (difference << shift) | (difference_low >> (64 - shift));
      difference_low <<= shift;
      exponent -= shift;
    }
  }
  return round_and_pack_controlled(env, a.sign, exponent, difference, difference_low);
}

// Every other pair of operands. NaNs keep their sign in a subtraction, so `b` arrives unflipped and
// `negate_b` says to flip it.
[[gnu::const]] Special add_special(std::uint16_t control, std::uint16_t status, Extended a,
                                   Extended b, bool negate_b);

// A normal number plus or minus zero, under 64-bit precision: the number itself, exactly.
inline bool adds_zero(const Environment& env, Extended a, Extended b) {
  return is_normal(a) && is_zero(b) && precision_of(env) == 64;
}

}  // namespace detail

// FADD (a + b) under precision and rounding control.
[[gnu::always_inline]] inline Extended add(Environment& env, Extended a, Extended b) {
  using namespace detail;
  if (both_normal(a, b)) [[likely]] {
    return add_finite(env, unpack_normal(a), unpack_normal(b));
  }
  if (adds_zero(env, a, b)) {
    env.status &= ~flag::c1;
    return a;
  }
  return take(env, add_special(env.control, env.status, a, b, false));
}

// FSUB (a - b) under precision and rounding control.
[[gnu::always_inline]] inline Extended subtract(Environment& env, Extended a, Extended b) {
  using namespace detail;
  if (both_normal(a, b)) [[likely]] {
    Unpacked ub = unpack_normal(b);
    ub.sign = !ub.sign;
    return add_finite(env, unpack_normal(a), ub);
  }
  if (adds_zero(env, a, b)) {
    env.status &= ~flag::c1;
    return a;
  }
  return take(env, add_special(env.control, env.status, a, b, true));
}

}  // namespace emu
