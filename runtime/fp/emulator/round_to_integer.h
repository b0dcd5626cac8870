// FRNDINT: the inline fast path for normal operands.
#pragma once

#include "runtime/fp/emulator/internals.h"

namespace emu {
namespace detail {

inline bool rounds_away(Rounding rounding, bool sign, bool odd, std::uint64_t rest,
                        std::uint64_t half) {
  switch (rounding) {
    case Rounding::nearest:
      return rest > half || (rest == half && odd);
    case Rounding::down:
      return sign;
    case Rounding::up:
      return !sign;
    case Rounding::toward_zero:
      return false;
  }
  return false;
}

// A nonzero magnitude below 1 becomes 0 or 1 with the operand's sign; to nearest, 1 only above one
// half.
[[gnu::always_inline]] inline Extended round_fraction(Environment& env, Unpacked x) {
  env.status |= flag::precision;
  const bool above_half = x.exponent > extended_bias - 1 ||
                          (x.exponent == extended_bias - 1 && x.significand > extended_integer_bit);
  const bool away = rounds_away(rounding_of(env), x.sign, false, above_half ? 2 : 1, 1);
  if (!away) return zero_of(x.sign);
  env.status |= flag::c1;
  return pack(x.sign, extended_bias, extended_integer_bit);
}

[[gnu::always_inline]] inline Extended round_finite(Environment& env, Unpacked x) {
  env.status &= ~flag::c1;
  const std::int32_t e = x.exponent - extended_bias;
  if (e >= 63) return pack(x.sign, x.exponent, x.significand);
  if (e < 0) return round_fraction(env, x);
  const int fraction_bits = 63 - e;
  const std::uint64_t unit = std::uint64_t{1} << fraction_bits;
  const std::uint64_t rest = x.significand & (unit - 1);
  if (rest == 0) return pack(x.sign, x.exponent, x.significand);
  env.status |= flag::precision;
  std::uint64_t significand = x.significand - rest;
  std::int32_t exponent = x.exponent;
  if (rounds_away(rounding_of(env), x.sign, (significand & unit) != 0, rest, unit / 2)) {
    env.status |= flag::c1;
    significand += unit;
    if (significand == 0) {
      significand = extended_integer_bit;
      ++exponent;
    }
  }
  return pack(x.sign, exponent, significand);
}

[[gnu::const]] Special round_special(std::uint16_t control, std::uint16_t status, Extended x);

}  // namespace detail

// FRNDINT under the rounding control, whatever the precision control.
[[gnu::always_inline]] inline Extended round_to_integer(Environment& env, Extended x) {
  using namespace detail;
  if (is_normal(x)) [[likely]]
    return round_finite(env, unpack_normal(x));
  return take(env, round_special(env.control, env.status, x));
}

}  // namespace emu
