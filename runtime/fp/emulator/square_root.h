// FSQRT: the inline fast path for positive normal operands.
#pragma once

#include <bit>

#include "runtime/fp/emulator/internals.h"

namespace emu {
namespace detail {

// The exact root: floor(sqrt(R)) from an estimate within a few units, and the rounding bits from
// the remainder R - root^2 (sqrt(R) - root is above one half exactly when the remainder exceeds
// root; it is never exactly one half).
struct ExactRoot {
  std::uint64_t root = 0;
  std::uint64_t extra = 0;
};
[[gnu::const]] ExactRoot exact_root(u128 radicand, std::uint64_t estimate);

// For a positive finite operand. The radicand R is the significand scaled to [2^126, 2^128) with
// an exponent of the right parity, R ≈ v × 2^74 with v its top 53 or 54 bits as a double. The
// double square root s = sqrt(v) gives root0 ≈ sqrt(R) to about 52 bits (its significand bits
// alone), and, from 1 / v computed beside it, the reciprocal s / v ≈ 1 / s. One Newton step in
// integers, root0 + (R - root0^2) / (2 root0) with the quotient as a product with that reciprocal,
// gives sqrt(R) with 32 fraction bits to within 2^-31. Those bits settle the rounding, unless they
// lie within 2^-30 of an integer or of one half: then the exact remainder does.
[[gnu::always_inline]] inline Extended square_root_finite(Environment& env, Unpacked x) {
  const std::int32_t e = x.exponent - extended_bias;
  const int odd = e & 1;
  const u128 radicand =
      odd ? make_u128(x.significand, 0) : make_u128(x.significand >> 1, x.significand << 63);
  const auto v = static_cast<double>(static_cast<std::int64_t>((x.significand >> 11) << odd));
  const double inverse = 1.0 / v;               // beside the square root, not after it
  const double s = square_root_of_positive(v);  // sqrt(v), in [2^26, 2^27)
  // root0 = s × 2^37: s's significand bits, exactly.
  const std::uint64_t s_bits = std::bit_cast<std::uint64_t>(s);
  const std::uint64_t root0 = ((s_bits & 0xFFFFFFFFFFFFF) | 0x10000000000000) << 11;
  // 2^10 / s in [2^-17, 2^-16] as a multiplier with 78 fraction bits: s / v, its binary exponent
  // -27 or -26 (at v = 2^52) read from its bits.
  const std::uint64_t w_bits = std::bit_cast<std::uint64_t>(s * inverse);
  const auto w_shift = static_cast<int>((w_bits >> 52) - 987);  // 9 or 10
  const auto multiplier =
      static_cast<std::int64_t>(((w_bits & 0xFFFFFFFFFFFFF) | 0x10000000000000) << w_shift);
  // (R - root0^2) / (2 root0) × 2^32 = (R - root0^2) / 2^16 × 2^47 / root0.
  const i128 residual = static_cast<i128>(radicand - static_cast<u128>(root0) * root0);
  const auto step = static_cast<std::int64_t>(
      (static_cast<i128>(static_cast<std::int64_t>(funnel_shift_right(
           high_half(static_cast<u128>(residual)), low_half(static_cast<u128>(residual)), 16))) *
       multiplier) >>
      78);
  std::uint64_t root = root0 + static_cast<std::uint64_t>(step >> 32);
  const auto fraction = static_cast<std::uint32_t>(step);
  std::uint64_t extra = (static_cast<std::uint64_t>(fraction >> 31) << 63) | 1;
  if (((fraction + 4) & 0x7FFFFFFF) < 8) [[unlikely]] {
    const ExactRoot exact = exact_root(radicand, root);
    root = exact.root;
    extra = exact.extra;
  }
  return round_and_pack_controlled(env, false, (e >> 1) + extended_bias, root, extra);
}

[[gnu::const]] Special square_root_special(std::uint16_t control, std::uint16_t status, Extended x);

}  // namespace detail

// FSQRT under precision and rounding control.
[[gnu::always_inline]] inline Extended square_root(Environment& env, Extended x) {
  using namespace detail;
  if (is_normal(x) && !is_negative(x)) [[likely]]
    return square_root_finite(env, unpack_normal(x));
  return take(env, square_root_special(env.control, env.status, x));
}

}  // namespace emu
