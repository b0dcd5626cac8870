// The x87 working format: the first ten bytes of an x87 register or of an x86-64 `long double`.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/host/x87_words.h"

namespace emu {

// Bit layout of the 80-bit extended format: 64-bit significand with an explicit integer bit, then
// the sign (bit 15) and the 15-bit biased exponent.
struct Extended {
  std::uint64_t significand = 0;
  std::uint16_t sign_exponent = 0;

  friend bool operator==(const Extended&, const Extended&) = default;
};

inline constexpr int extended_bias = x87_words::exponent_bias;
inline constexpr std::uint16_t extended_max_exponent = x87_words::exponent_mask;
inline constexpr std::uint16_t extended_sign_bit = x87_words::sign_bit;
inline constexpr std::uint64_t extended_integer_bit = x87_words::integer_bit;
inline constexpr std::uint64_t extended_quiet_bit = x87_words::quiet_bit;
// The x87's default NaN ("indefinite"): sign 1, exponent all ones, integer and top fraction bit
// set.
inline constexpr Extended extended_indefinite{x87_words::indefinite_significand,
                                              x87_words::indefinite_sign_exponent};
inline constexpr Extended extended_one{x87_words::integer_bit, x87_words::exponent_bias};

inline constexpr bool is_negative(Extended x) {
  return (x.sign_exponent & extended_sign_bit) != 0;
}
inline constexpr std::uint16_t exponent_field(Extended x) {
  return x.sign_exponent & extended_max_exponent;
}

// The value as a long double, by its value rather than its bits, so that it holds wherever long
// double has the working format's range and at least its precision (x86-64's own format, aarch64's
// binary128): exact for every number. A NaN becomes the quiet NaN of its sign.
inline long double to_long_double(Extended x) {
  long double magnitude = 0;
  const int exponent = exponent_field(x);
  if (exponent == extended_max_exponent) {
    magnitude = (x.significand << 1) == 0 ? __builtin_infl() : __builtin_nanl("");
  } else {
    const int scale = (exponent == 0 ? 1 : exponent) - extended_bias - 63;
    magnitude = std::ldexp(static_cast<long double>(x.significand), scale);
  }
  return is_negative(x) ? -magnitude : magnitude;
}

// The number of the working format nearest to `x` toward zero: `x` itself for every number the
// format holds. A NaN becomes the indefinite's pattern with the NaN's sign.
inline Extended from_long_double(long double x) {
  const std::uint16_t sign = std::signbit(x) ? extended_sign_bit : 0;
  const auto special = static_cast<std::uint16_t>(sign | extended_max_exponent);
  if (std::isnan(x)) return {extended_indefinite.significand, special};
  if (std::isinf(x)) return {extended_integer_bit, special};
  if (x == 0) return {0, sign};
  int e = 0;
  const long double fraction = std::frexp(std::fabs(x), &e);  // in [0.5, 1)
  const int exponent = e + extended_bias - 1;
  if (exponent >= 1) {
    return {static_cast<std::uint64_t>(std::ldexp(fraction, 64)),
            static_cast<std::uint16_t>(sign | exponent)};
  }
  // A denormal: the significand's units bit stands for 2^(1 - bias - 63).
  return {static_cast<std::uint64_t>(std::ldexp(fraction, e + extended_bias - 2 + 64)), sign};
}

}  // namespace emu
