// 128-bit fixed-point helpers for the transcendental operations, and the compile-time arithmetic
// that builds their tables (exact integer work only, no host floating point).
#pragma once

#include <bit>
#include <cstdint>

#include "runtime/fp/emulator/internals.h"

namespace emu::detail {

// ln 2 × 2^128 and log2(e) × 2^127, truncated.
inline constexpr u128 ln2_scaled = make_u128(0xB17217F7D1CF79AB, 0xC9E3B39803F2F6AF);
inline constexpr u128 log2e_scaled = make_u128(0xB8AA3B295C17F0BB, 0xBE87FED0691D3E88);

// The high 128 bits of a 256-bit product, less at most 2 units (the low partial product and carries
// out of it are dropped).
[[gnu::always_inline]] constexpr u128 multiply_high(u128 a, u128 b) {
  const u128 cross = (static_cast<u128>(high_half(a)) * low_half(b) >> 64) +
                     (static_cast<u128>(low_half(a)) * high_half(b) >> 64);
  return static_cast<u128>(high_half(a)) * high_half(b) + cross;
}

// The exact high 128 bits of a 256-bit product (for table building).
constexpr u128 multiply_high_exact(u128 a, u128 b) {
  const u128 ll = static_cast<u128>(low_half(a)) * low_half(b);
  const u128 lh = static_cast<u128>(low_half(a)) * high_half(b);
  const u128 hl = static_cast<u128>(high_half(a)) * low_half(b);
  const u128 hh = static_cast<u128>(high_half(a)) * high_half(b);
  const u128 middle = (ll >> 64) + low_half(lh) + low_half(hl);
  return hh + (lh >> 64) + (hl >> 64) + (middle >> 64);
}

// a × b / 2^shift for 64-bit fixed-point operands, truncated.
[[gnu::always_inline]] inline std::int64_t multiply_shift(std::int64_t a, std::int64_t b,
                                                          int shift) {
  const auto product = static_cast<u128>(static_cast<i128>(a) * b);
  if (shift >= 64) return static_cast<std::int64_t>(static_cast<i128>(product) >> shift);
  return static_cast<std::int64_t>(
      funnel_shift_right(high_half(product), low_half(product), shift));
}

// Fixed-point product with 127 fraction bits: (a × b) / 2^127.
constexpr u128 multiply_q127(u128 a, u128 b) {
  const u128 high = multiply_high_exact(a, b);
  const u128 low_bit = (a * b) >> 127;  // bit 127 of the full product
  return (high << 1) | low_bit;
}

// floor(n × 2^127 / d) for small n < d.
constexpr u128 divide_q127(std::uint64_t n, std::uint64_t d) {
  const u128 numerator = static_cast<u128>(n) << 63;
  const u128 q_high = numerator / d;
  const u128 r = numerator % d;
  return (q_high << 64) + (r << 64) / d;
}

// Normalises a nonzero magnitude so that bit 127 is set; returns the shift applied. Branch-free:
// the magnitudes are data.
[[gnu::always_inline]] inline int normalize(u128& v) {
  const bool high_zero = high_half(v) == 0;
  const std::uint64_t top = high_zero ? low_half(v) : high_half(v);
  const int shift = __builtin_clzll(top);  // top is not zero
  v = shift_left_small(high_zero ? make_u128(top, 0) : v, shift);
  return shift + (high_zero ? 64 : 0);
}
// The same for a magnitude of at least 2^64.
[[gnu::always_inline]] inline int normalize_wide(u128& v) {
  const int shift = __builtin_clzll(high_half(v));
  v = shift_left_small(v, shift);
  return shift;
}

// sign × m × 2^exponent rounded to the working format, m with bit 127 set.
[[gnu::always_inline]] inline Extended round_wide(Environment& env, bool sign,
                                                  std::int32_t exponent, u128 m) {
  return round_and_pack(env, sign, exponent + 127 + extended_bias, high_half(m), low_half(m), 64);
}

// sign × m × 2^exponent × y, rounded: m at least 2^65 (normalised or not), y a finite nonzero
// operand. The 192-bit product is normalised once.
[[gnu::always_inline]] inline Extended round_wide_times(Environment& env, bool sign,
                                                        std::int32_t exponent, u128 m, Unpacked y) {
  const u128 low = static_cast<u128>(low_half(m)) * y.significand;
  const u128 high = static_cast<u128>(high_half(m)) * y.significand + high_half(low);
  // high:low_half(low) is the 192-bit product; keep its top 128 bits and jam the rest.
  const int shift = __builtin_clzll(high_half(high));  // not zero, since m >= 2^65
  const u128 top = shift_left_small(high, shift) | ((low_half(low) >> 1) >> (63 - shift));
  const std::uint64_t rest = low_half(low) << shift;
  exponent += 64 + y.exponent - extended_bias - 63 - shift;
  const std::int32_t biased = exponent + 127 + extended_bias;
  const std::uint64_t extra = low_half(top) | (rest != 0);
  // A normal result to nearest needs neither the full routine nor the underflow test below.
  if (rounds_to_nearest(env) && static_cast<std::uint32_t>(biased - 1) < extended_max_exponent - 1)
      [[likely]] {
    std::uint64_t rounded = 0;
    if (round_nearest_64(env, high_half(top), extra, rounded)) [[likely]] {
      return pack(sign != y.sign, static_cast<std::uint32_t>(biased), rounded);
    }
  }
  const Extended result = round_and_pack(env, sign != y.sign, biased, high_half(top), extra, 64);
  // The x87 reports every transcendental result as inexact, so a tiny one always underflows.
  if (exponent_field(result) == 0) env.status |= flag::underflow;
  return result;
}

}  // namespace emu::detail
