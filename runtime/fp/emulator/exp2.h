// F2XM1: 2^x - 1 for -1 <= x <= 1, inline for normal x with |x| < 1.
//
// x = j + k/256 + t with |t| <= 2^-9, and 2^x - 1 = 2^j × T(k) × (1 + E) - 1 with T(k) = 2^(k/256)
// and T(k) ln 2 from a table and E = e^u - 1 = u + u^2 × Q(u), u = t × ln 2, Q a short series in
// 64-bit fixed point.
// For |x| < 2^-9 the result is x × ln 2 × (1 + u × Q(u)) directly, which keeps its relative
// accuracy down to the denormals.
#pragma once

#include <array>

#include "runtime/fp/emulator/fixed_point.h"

namespace emu {
namespace detail {

struct ExpEntry {
  u128 power = 0;      // 2^(k/256) × 2^127
  u128 power_ln2 = 0;  // 2^(k/256) ln 2 × 2^127
};

extern const std::array<ExpEntry, 256> exp2_table;

// 1 / (n + 2)! × 2^63, n = 0..4: Q(u) = 1/2 + u/6 + u^2/24 + u^3/120 + u^4/720.
inline constexpr std::int64_t q0 = std::int64_t{1} << 62;
constexpr std::int64_t q1 = q0 / 3, q2 = q1 / 4, q3 = q2 / 5, q4 = q3 / 6;

inline std::int64_t times_q72(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>((static_cast<i128>(a) * b) >> 72);
}

// Q(u) × 2^63 for u × 2^72, as (q0 + q1 u) + u^2 (q2 + q3 u + q4 u^2) for a short chain of
// products.
inline std::int64_t exp_series(std::int64_t u72) {
  const std::int64_t u2 = times_q72(u72, u72);
  const std::int64_t low = q0 + times_q72(u72, q1);
  const std::int64_t high = q2 + times_q72(u72, q3) + times_q72(u2, q4);
  return low + times_q72(u2, high);
}

// |x| < 2^-9, nonzero (denormals included).
inline Extended exp2_small(Environment& env, Unpacked x) {
  const std::int32_t shift = extended_bias - 9 - x.exponent;  // x × 2^72 = significand >> shift
  const std::uint64_t x72 = shift >= 64 ? 0 : x.significand >> shift;
  const std::int64_t u72_magnitude =
      static_cast<std::int64_t>((static_cast<u128>(x72) * high_half(ln2_scaled)) >> 64);
  const std::int64_t u72 = x.sign ? -u72_magnitude : u72_magnitude;
  const i128 uq = (static_cast<i128>(u72) * exp_series(u72)) >> 8;  // u × Q(u) × 2^127
  // ln 2 × (1 + u Q(u)) × 2^128.
  const u128 factor =
      ln2_scaled +
      static_cast<u128>(multiply_q127_signed(uq, static_cast<i128>(ln2_scaled >> 1)) << 1);
  return round_wide_times(env, false, -128, factor, x);
}

// 2^-9 <= |x| <= 1.
[[gnu::always_inline]] inline Extended exp2_main(Environment& env, Unpacked x) {
  const int shift = x.exponent - extended_bias + 61;
  const i128 fixed = with_sign(static_cast<u128>(x.significand) << shift, x.sign);  // x × 2^124
  const i128 k = (fixed + (i128{1} << 115)) >> 116;
  const i128 t = fixed - (k << 116);  // |t| <= 2^-9
  const ExpEntry& entry = exp2_table[static_cast<std::size_t>(k & 255)];
  // T (1 + E) = T + T u + T u^2 Q(u): T u = t × T ln 2 in full precision, the rest in 64 bits.
  const i128 tu = with_sign(multiply_high(magnitude_of(t), entry.power_ln2) << 1, t < 0);
  const auto t72 = static_cast<std::int64_t>(t >> 52);
  const auto u72 = static_cast<std::int64_t>(
      (static_cast<i128>(t72) * static_cast<i128>(high_half(ln2_scaled))) >> 64);
  const auto u_squared80 = static_cast<std::int64_t>((static_cast<i128>(u72) * u72) >> 64);
  const auto u2q83 =
      static_cast<std::int64_t>((static_cast<i128>(u_squared80) * exp_series(u72)) >> 60);
  const i128 tu2q = (static_cast<i128>(high_half(entry.power)) * u2q83) >> 22;
  i128 s = static_cast<i128>(entry.power >> 3) + tu + tu2q;  // 2^(k/256 + t) × 2^124
  const i128 j = k >> 8;
  if (j > 0) s <<= 1;
  if (j < 0) s >>= 1;
  const i128 r = s - (i128{1} << 124);
  u128 r_magnitude = magnitude_of(r);
  const int normalised = normalize(r_magnitude);
  return round_wide(env, r < 0, -124 - normalised, r_magnitude);
}

Extended exp2_special(Environment& env, Extended x);

}  // namespace detail

// F2XM1: 2 to the power x, minus 1, for -1 <= x <= 1, under the rounding control. Outside that
// range it returns x itself, inexact, as this machine's x87 does.
[[gnu::always_inline]] inline Extended exp2_minus_1(Environment& env, Extended x) {
  using namespace detail;
  const std::uint16_t e = exponent_field(x);
  if (is_normal(x) && e < extended_bias) [[likely]] {
    env.status = (env.status & ~flag::c1) | flag::precision;
    const Unpacked u = unpack_normal(x);
    return e < extended_bias - 9 ? exp2_small(env, u) : exp2_main(env, u);
  }
  return exp2_special(env, x);
}

}  // namespace emu
