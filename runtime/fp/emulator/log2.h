// FYL2X: y × log2(x), inline for a positive normal x other than 1 and a normal y.
//
// x = 2^e × m is reduced to m in [0.7, 1.42) (moving a factor 2 into e above √2), then by a table
// multiplier c ≈ 1/m of 11 bits so that r = m × c - 1 is exact and |r| < 2^-7.3. Then
// log2(x) = e - log2(c) + r log2(e) + r^2 P(r), with P a short series in 64-bit fixed point. Near
// x = 1 (e = 0, c = 1) the result keeps its relative accuracy because r is exact and carried to the
// end in 128 bits.
#pragma once

#include <array>

#include "runtime/fp/emulator/fixed_point.h"

namespace emu {
namespace detail {

inline constexpr int log_table_bits =
    7;  // m is split at multiples of 2^-7 (one entry per rounded position)
inline constexpr int log_table_size = (1 << log_table_bits) + 1;
inline constexpr int log_first_halved = 53;  // entries from 1 + 53/128 > √2 on take m / 2 and e + 1

struct LogEntry {
  std::uint64_t multiplier = 0;  // c × 2^10
  i128 minus_log2 = 0;           // -log2(c) × 2^112
};

extern const std::array<LogEntry, log_table_size> log_table;

// The series P(r) = log2(e) × (-1/2 + r/3 - r^2/4 + ... + r^7/9), so that
// log2(1 + r) = r log2(e) + r^2 P(r): coefficient n is (-1)^(n+1) log2(e) / (n + 2) × 2^63.
constexpr std::int64_t log_series_coefficient(int n) {
  const auto magnitude = static_cast<std::int64_t>((log2e_scaled >> 64) / (n + 2));
  return n % 2 == 0 ? -magnitude : magnitude;
}

// a × b / 2^70 for a 70-fraction-bit argument.
inline std::int64_t times_q70(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>((static_cast<i128>(a) * b) >> 70);
}

// P(r) × 2^63 for r × 2^70, in Estrin's order to shorten the chain of products.
inline std::int64_t log_series(std::int64_t r70) {
  constexpr std::int64_t p0 = log_series_coefficient(0), p1 = log_series_coefficient(1),
                         p2 = log_series_coefficient(2), p3 = log_series_coefficient(3),
                         p4 = log_series_coefficient(4), p5 = log_series_coefficient(5),
                         p6 = log_series_coefficient(6), p7 = log_series_coefficient(7);
  const std::int64_t r2 = times_q70(r70, r70);
  const std::int64_t r4 = times_q70(r2, r2);
  const std::int64_t a01 = p0 + times_q70(r70, p1);
  const std::int64_t a23 = p2 + times_q70(r70, p3);
  const std::int64_t a45 = p4 + times_q70(r70, p5);
  const std::int64_t a67 = p6 + times_q70(r70, p7);
  return a01 + times_q70(r2, a23) + times_q70(r4, a45 + times_q70(r2, a67));
}
// y × log2(x) for x positive, finite, not 1, and y finite nonzero.
[[gnu::always_inline]] inline Extended log2_finite(Environment& env, Unpacked x, Unpacked y) {
  env.status |= flag::precision;  // the x87 reports every such result as inexact
  std::int32_t e = x.exponent - extended_bias;
  const int index = static_cast<int>(((x.significand >> 55) - 255) >> 1);
  const LogEntry& entry = log_table[index];
  // r × 2^127 = m × c × 2^127 - 2^127; the product wraps harmlessly since |r| is small.
  u128 mc = static_cast<u128>(x.significand) * entry.multiplier;
  if (index >= log_first_halved) {
    ++e;
    mc <<= 53;
  } else {
    mc <<= 54;
  }
  const i128 r = static_cast<i128>(mc - (u128{1} << 127));
  const std::int64_t r70 = static_cast<std::int64_t>(r >> 57);
  const std::int64_t p = log_series(r70);
  u128 r_magnitude = magnitude_of(r);

  if (e == 0 && entry.minus_log2 == 0) {
    // x near 1: log2(x) = r × (log2(e) + r P(r)), each factor relative to its size since r is
    // exact.
    if (r == 0) return zero_of(y.sign);
    const int shift = normalize(r_magnitude);  // |r| = r_magnitude × 2^(-127 - shift)
    const u128 factor = log2e_scaled + static_cast<u128>((static_cast<i128>(r70) * p) >> 6);
    u128 product = multiply_high(r_magnitude, factor);
    const int product_shift = normalize(product);
    return round_wide_times(env, r < 0, -126 - shift - product_shift, product, y);
  }
  // Elsewhere |log2(x)| > 2^-8, and 112 fraction bits are plenty.
  const i128 linear = with_sign(multiply_high(r_magnitude, log2e_scaled) >> 14, r < 0);
  const std::int64_t r_squared76 = static_cast<std::int64_t>((static_cast<i128>(r70) * r70) >> 64);
  const i128 total = (static_cast<i128>(e) << 112) + entry.minus_log2 + linear +
                     ((static_cast<i128>(r_squared76) * p) >> 27);
  u128 magnitude = magnitude_of(total);
  const int shift = normalize(magnitude);
  return round_wide_times(env, total < 0, -112 - shift, magnitude, y);
}

Extended log2_special(Environment& env, Extended x, Extended y);

}  // namespace detail

// FYL2X: y times log2(x), under the rounding control.
[[gnu::always_inline]] inline Extended y_log2_x(Environment& env, Extended x, Extended y) {
  using namespace detail;
  if (is_normal(x) && !is_negative(x) && is_normal(y) && !(x == extended_one)) [[likely]] {
    env.status &= ~flag::c1;
    return log2_finite(env, unpack_normal(x), unpack_normal(y));
  }
  return log2_special(env, x, y);
}

}  // namespace emu
