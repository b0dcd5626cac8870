// F2XM1: 2^x - 1 for -1 <= x <= 1, inline for normal x with |x| < 1.
//
// For |x| >= 2^-13: x = k / 2^12 + t with |t| <= 2^-13, T = 2^(k / 2^12) from a table of
// 2^(j / 4096) for j = 0..4096 (built from 2^(i / 64) and 2^(j / 4096) - 1), and
//   2^x - 1 = (T - 1) + T × u + T × (E - u),
//   E = e^u - 1 = u + u^2 (1/2 + u/6 + u^2 (1/24 + u/120 + u^2/720)),
// u = t ln 2, in 124-bit fixed point: T u exact to 2^-124, E - u (at most 2^-28) in 64-bit fixed
// point with 91 fraction bits, u^2 from u to 77 bits. T u is formed beside the series, so that
// only one short product follows it.
// For |x| < 2^-13 the result is x × ln 2 × (1 + u/2 + u^2 S(u)), S = 1/6 + u/24 + u^2/120 +
// u^3/720, u/2 from x's whole significand, which keeps its relative accuracy down to the
// denormals. Before the one rounding the error is below 2^-75 of the result, so that the result
// is within 0.5 + 2^-11 units in the last place of 2^x - 1, not always correctly rounded: the
// largest error found over 52 M random operands and every x of the pass is 0.500201 units
// (x = 3FF2.80389C729D5BB563, in 2^-13 <= |x| < 2^-12, where the result is smallest beside the
// series' truncations).
#pragma once

#include <array>

#include "runtime/fp/emulator/fixed_point.h"

namespace emu {
namespace detail {

struct Exp2Tables {
  std::array<u128, 4097> power{};  // 2^(j / 4096) × 2^126, j = 0..4096
};
extern const Exp2Tables exp2_tables;

// ln 2 × 2^63, truncated.
inline constexpr std::int64_t ln2_q63 = static_cast<std::int64_t>(ln2_scaled >> 65);

// Coefficients × 2^63 of the series in u.
inline constexpr std::int64_t exp_sixth = INT64_MAX / 6;
inline constexpr std::int64_t exp_twenty_fourth = INT64_MAX / 24;
inline constexpr std::int64_t exp_hundred_twentieth = INT64_MAX / 120;

// ln 2 × ln 2 / 2 × 2^64, truncated.
inline constexpr std::uint64_t ln2_squared_half_q64 =
    high_half(multiply_high_exact(ln2_scaled, ln2_scaled)) >> 1;

// |x| < 2^-13, nonzero (denormals included).
[[gnu::always_inline]] inline Extended exp2_small(Environment& env, Unpacked x) {
  const std::int32_t shift = extended_bias - 13 - x.exponent;  // x × 2^76 = significand >> shift
  const std::uint64_t x76 = shift >= 64 ? 0 : x.significand >> shift;
  const auto u76_magnitude =
      static_cast<std::int64_t>((static_cast<u128>(x76) * high_half(ln2_scaled)) >> 64);
  const std::int64_t u76 = x.sign ? -u76_magnitude : u76_magnitude;
  // u^2 S(u) × 2^90, S = 1/6 + u/24 + u^2/120 + u^3/720, with u^2 × 2^90.
  const std::int64_t u2 = multiply_shift(u76, u76, 62);
  const std::int64_t cube = multiply_shift(u2 >> 27, u76, 76) / 720;  // u^3/720 × 2^63
  const std::int64_t s = exp_sixth + multiply_shift(u76, exp_twenty_fourth, 76) +
                         multiply_shift(u2, exp_hundred_twentieth, 90) + cube;
  const std::int64_t u2_s = multiply_shift(u2, s, 63);
  // ln 2 × u/2 × 2^128 = ln 2^2 / 2 × |x| × 2^128 from the whole significand, the largest term
  // after ln 2 itself, so that only the smaller ones carry the truncations of u.
  const int half_shift = shift + 12;  // ln 2^2 / 2 × significand >> half_shift, at least 13
  const u128 half_term =
      half_shift >= 128 ? 0
                        : (static_cast<u128>(ln2_squared_half_q64) * x.significand) >> half_shift;
  const std::uint64_t x_mask = 0 - static_cast<std::uint64_t>(x.sign);
  // ln 2 × (1 + u/2 + u^2 S(u)) × 2^128.
  const u128 factor = add_wide(ln2_scaled + negate_if(half_term, x_mask),
                               static_cast<u128>((static_cast<i128>(ln2_q63) * u2_s) >> 25));
  return round_wide_times(env, false, -128, factor, x);
}

// 2^-13 <= |x| <= 1. Signs are carried as masks, all ones for negative, so that nothing
// branches on them.
[[gnu::always_inline]] inline Extended exp2_main(Environment& env, Unpacked x) {
  // |x| × 2^76 = k × 2^64 + t with -2^63 <= t < 2^63: k = |x| × 2^12 rounded and t, in 64 bits,
  // the remainder, exactly (x has no bits below 2^-76).
  const int shift = x.exponent - extended_bias + 13;  // 0..13
  const std::uint64_t low = x.significand << shift;
  const std::uint64_t k_magnitude = ((x.significand >> 1) >> (63 - shift)) + (low >> 63);
  const std::uint64_t x_mask = 0 - static_cast<std::uint64_t>(x.sign);
  const auto remainder_mask = static_cast<std::uint64_t>(static_cast<std::int64_t>(low) >> 63);
  const std::uint64_t t_magnitude = (low ^ remainder_mask) - remainder_mask;
  const std::uint64_t t_mask = remainder_mask ^ x_mask;
  // T = 2^(k / 4096) × 2^126, for a negative k as 2^((4096 + k) / 4096) / 2.
  u128 power = exp2_tables.power[((k_magnitude ^ x_mask) - x_mask) + (x_mask & 4096)];
  power >>= x_mask & 1;
  // |u| × 2^140 = |t| × ln 2 in full for the linear term, and u × 2^76 for the series.
  const u128 u_low = static_cast<u128>(t_magnitude) * low_half(ln2_scaled);
  const u128 u_magnitude =
      static_cast<u128>(t_magnitude) * high_half(ln2_scaled) + high_half(u_low);
  const std::uint64_t u76_unsigned =
      static_cast<std::uint64_t>(multiply_shift(static_cast<std::int64_t>(low), ln2_q63, 63));
  const auto u76 = static_cast<std::int64_t>((u76_unsigned ^ x_mask) - x_mask);
  // E - u = u^2 (1/2 + u/6 + u^2 (1/24 + u/120 + u^2/720)) >= 0, with u^2 × 2^91 from |u| ×
  // 2^77 rounded, the odd powers from u × 2^76.
  const std::uint64_t u77 = funnel_shift_right(high_half(u_magnitude), low_half(u_magnitude), 63) +
                            ((low_half(u_magnitude) >> 62) & 1);
  const u128 u77_squared = static_cast<u128>(u77) * u77;
  const std::uint64_t u2 = funnel_shift_right(high_half(u77_squared), low_half(u77_squared), 63);
  const std::int64_t high_terms = exp_twenty_fourth +
                                  multiply_shift(u76, exp_hundred_twentieth, 76) +
                                  static_cast<std::int64_t>((u2 >> 28) / 720);  // × 2^63
  // 1/2 + u/6 + u^2 (...), × 2^64.
  const std::uint64_t inner =
      (std::uint64_t{1} << 63) + static_cast<std::uint64_t>(multiply_shift(u76, exp_sixth, 75)) +
      static_cast<std::uint64_t>((static_cast<u128>(u2) * static_cast<std::uint64_t>(high_terms)) >>
                                 90);
  const std::uint64_t tail = high_half(static_cast<u128>(u2) * inner);  // × 2^91
  // 2^x - 1 = (T - 1) + T u + T (E - u), × 2^124 in two's complement, the last with T to 64
  // bits. It has the sign of x, so its magnitude is that sum negated for a negative x.
  const u128 linear = shift_right_small(multiply_high(power, u_magnitude), 14);
  const u128 rest = shift_right_small(static_cast<u128>(high_half(power)) * tail, 29);
  u128 r_magnitude = negate_if(
      add_wide(add_wide(shift_right_small(power, 2) - (u128{1} << 124), negate_if(linear, t_mask)),
               rest),
      x_mask);
  const int normalised = normalize_wide(r_magnitude);
  return round_wide(env, x.sign, -124 - normalised, r_magnitude);
}

[[gnu::const]] Special exp2_special(std::uint16_t control, std::uint16_t status, Extended x);

}  // namespace detail

// F2XM1: 2 to the power x, minus 1, for -1 <= x <= 1, under the rounding control. Outside that
// range it returns x itself, inexact, as this machine's x87 does.
[[gnu::always_inline]] inline Extended exp2_minus_1(Environment& env, Extended x) {
  using namespace detail;
  const std::uint16_t e = exponent_field(x);
  if (is_normal(x) && e < extended_bias) [[likely]] {
    env.status = (env.status & ~flag::c1) | flag::precision;
    const Unpacked u = unpack_normal(x);
    return e < extended_bias - 13 ? exp2_small(env, u) : exp2_main(env, u);
  }
  return take(env, exp2_special(env.control, env.status, x));
}

}  // namespace emu
