// FYL2X: y × log2(x), inline for a positive normal x other than 1 and a normal y.
//
// x = 2^e × m with m in [1, 2). Two table multipliers reduce m to 1 + r with |r| < 2^-14.6, each
// exactly: c1 = k1 / 2^11 from the top bits of m (k1 of 12 bits, c1 ≈ 1/m, so that m × c1 lies
// within 2^-7.9 of 1), then c2 = k2 / 2^16 ≈ 1 from the top bits of r1 = m × c1 - 1. Then
//   log2(x) = e - log2(c1) - log2(c2) + log2(e) × r × (1 + q(r)),
//   q(r) = -r/2 + r^2/3 - r^3/4 + r^4/5,
// with the tables' logarithms in 112-bit fixed point, r exact in 128 bits and q in 64-bit fixed
// point. Where the table terms cancel (x within 2^-15 of 1, where c1 c2 = 2^-e), the result is r ×
// log2(e) (1 + q) with r normalised, so that it keeps its relative accuracy down to x = 1 ± 2^-64.
// Before the one rounding the error is below 2^-74 of the result.
#pragma once

#include <array>

#include "runtime/fp/emulator/fixed_point.h"

namespace emu {
namespace detail {

// The first reduction, indexed by m rounded to a multiple of 2^-7 (entry 128 is m near 2).
inline constexpr int log_coarse_size = 129;
// The second, indexed by r1 rounded to a multiple of 2^-14, from -72 × 2^-14 to 72 × 2^-14.
inline constexpr int log_fine_offset = 72;
inline constexpr int log_fine_size = 2 * log_fine_offset + 1;

struct LogTables {
  std::array<std::uint16_t, log_coarse_size> coarse_multiplier{};  // k1: c1 = k1 / 2^11
  std::array<i128, log_coarse_size> coarse_log{};                  // -log2(c1) × 2^112
  std::array<std::uint32_t, log_fine_size> fine_multiplier{};      // k2: c2 = k2 / 2^16
  std::array<i128, log_fine_size> fine_log{};                      // -log2(c2) × 2^112
};
extern const LogTables log_tables;

// q(r) × 2^78 for r × 2^77 (|r| < 2^-14.6), in Estrin's order for a short chain of products.
[[gnu::always_inline]] inline std::int64_t log_series(std::int64_t r77) {
  constexpr std::int64_t half = std::int64_t{1} << 62;  // the coefficients × 2^63
  constexpr std::int64_t third = INT64_MAX / 3;
  constexpr std::int64_t quarter = std::int64_t{1} << 61;
  constexpr std::int64_t fifth45 = (std::int64_t{1} << 45) / 5;  // × 2^45
  const std::int64_t r2 = multiply_shift(r77, r77, 77);
  const std::int64_t low = -half + multiply_shift(r77, third, 77);
  // r^3/5 needs only 30 good bits: r to 32 fraction bits, one short product.
  const std::int64_t high = -quarter + (((r77 >> 45) * fifth45) >> 14);
  return multiply_shift(r77, low + multiply_shift(r2, high, 77), 62);
}

// y × log2(x) for x positive, normal and not 1, and y normal.
[[gnu::always_inline]] inline Extended log2_finite(Environment& env, Unpacked x, Unpacked y) {
  env.status |= flag::precision;  // the x87 reports every such result as inexact
  const std::int32_t e = x.exponent - extended_bias;
  const auto coarse = static_cast<unsigned>(((x.significand >> 55) - 255) >> 1);
  // m × c1 × 2^74 and m × c1 × c2 × 2^90 are exact integers; r × 2^127 wraps harmlessly, since r
  // is small.
  const u128 mc = static_cast<u128>(x.significand) * log_tables.coarse_multiplier[coarse];
  // r1 × 2^14 = mc / 2^60 - 2^14, rounded to the fine entry.
  const auto fine =
      static_cast<unsigned>(((funnel_shift_right(high_half(mc), low_half(mc), 59) + 1) >> 1) -
                            (1 << 14) + log_fine_offset);
  const u128 mcc = mc * log_tables.fine_multiplier[fine];
  const i128 r = static_cast<i128>(
      make_u128(funnel_shift_right(high_half(mcc), low_half(mcc), 27), low_half(mcc) << 37) -
      (u128{1} << 127));
  // r × 2^77 = mcc / 2^13 - 2^77, in 64 bits since |r| < 2^-14.6.
  const auto r77 = static_cast<std::int64_t>(funnel_shift_right(high_half(mcc), low_half(mcc), 13));
  const i128 table =
      (static_cast<i128>(e) << 112) + log_tables.coarse_log[coarse] + log_tables.fine_log[fine];
  const std::int64_t q = log_series(r77);
  // log2(1 + r) = R + R × q with R = r × log2(e): the 128-bit product beside the series.
  u128 r_magnitude = magnitude_of(r);
  if (table == 0) [[unlikely]] {
    const int shift = normalize(r_magnitude);  // |r| = r_magnitude × 2^(-127 - shift)
    u128 product = multiply_high(r_magnitude, log2e_scaled);
    product = add_wide(product, static_cast<u128>((static_cast<i128>(product >> 65) * q) >> 13));
    return round_wide_times(env, r < 0, -126 - shift, product, y);
  }
  // Elsewhere |log2(x)| > 2^-14.6, and 112 fraction bits are plenty. The table terms outweigh
  // the series (log_tables_outweigh_series), so they give the result's sign.
  const u128 linear = multiply_high(r_magnitude, log2e_scaled);  // × 2^126
  // linear / 2^50 is below 2^62: a 64-bit factor.
  const auto linear50 =
      static_cast<std::int64_t>(funnel_shift_right(high_half(linear), low_half(linear), 50));
  const u128 series = add_wide(shift_right_small(linear, 14),
                               static_cast<u128>((static_cast<i128>(linear50) * q) >> 42));
  const std::uint64_t table_mask = sign_mask(table);
  const bool negative = table_mask != 0;
  const u128 magnitude = add_wide(negate_if(static_cast<u128>(table), table_mask),
                                  negate_if(series, sign_mask(r) ^ table_mask));
  return round_wide_times(env, negative, -112, magnitude, y);
}

[[gnu::const]] Special log2_special(std::uint16_t control, std::uint16_t status, Extended x,
                                    Extended y);

}  // namespace detail

// FYL2X: y times log2(x), under the rounding control.
[[gnu::always_inline]] inline Extended y_log2_x(Environment& env, Extended x, Extended y) {
  using namespace detail;
  if (positive_and_normal(x, y) && !(x == extended_one)) [[likely]] {
    env.status &= ~flag::c1;
    return log2_finite(env, unpack_normal(x), unpack_normal(y));
  }
  return take(env, log2_special(env.control, env.status, x, y));
}

}  // namespace emu
