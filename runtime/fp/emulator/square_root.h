// FSQRT: the inline fast path for positive normal operands.
#pragma once

#include <cmath>

#include "runtime/fp/emulator/internals.h"

namespace emu {
namespace detail {

// For a positive finite operand. The radicand R is the significand scaled to [2^126, 2^128) with an
// exponent of the right parity; double-precision seeds give floor(sqrt(R)) and 2^126 / sqrt(R) to
// about 50 bits, one Newton step in integers (a product with the reciprocal, no division) brings
// the root to within a unit, and the exact remainder R - root^2 settles the last bit and the
// rounding.
[[gnu::always_inline]] inline Extended square_root_finite(Environment& env, Unpacked x) {
  const std::int32_t e = x.exponent - extended_bias;
  const bool odd = (e & 1) != 0;
  const u128 radicand =
      odd ? make_u128(x.significand, 0) : make_u128(x.significand >> 1, x.significand << 63);
  const double seed = std::sqrt(static_cast<double>(x.significand) * (odd ? 0x1p64 : 0x1p63));
  const double reciprocal_seed = 0x1p126 / seed;
  std::uint64_t root = seed >= 0x1p64 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(seed);
  const auto reciprocal = static_cast<std::uint64_t>(reciprocal_seed);  // in [2^62, 2^63]

  // root += (R - root^2) / (2 root), the quotient as (R - root^2) × reciprocal / 2^127.
  const i128 residual = static_cast<i128>(radicand - static_cast<u128>(root) * root);
  const u128 magnitude = magnitude_of(residual);
  const u128 correction = ((static_cast<u128>(high_half(magnitude)) * reciprocal) >> 63) +
                          ((static_cast<u128>(low_half(magnitude)) * reciprocal) >> 127);
  root = residual < 0 ? root - low_half(correction) : root + low_half(correction);

  // root is now floor(sqrt(R)) or one off either way; the exact remainder settles it.
  u128 square = static_cast<u128>(root) * root;
  while (square > radicand) {
    --root;
    square = static_cast<u128>(root) * root;
  }
  u128 remainder = radicand - square;
  while (remainder > 2 * static_cast<u128>(root)) {
    remainder -= 2 * static_cast<u128>(root) + 1;
    ++root;
  }
  // sqrt(R) - root lies above one half exactly when remainder > root; it is never exactly one half.
  const std::uint64_t extra = (static_cast<std::uint64_t>(remainder > root) << 63) |
                              static_cast<std::uint64_t>(remainder != 0);
  return round_and_pack(env, false, (e >> 1) + extended_bias, root, extra, precision_of(env));
}

Extended square_root_special(Environment& env, Extended x);

}  // namespace detail

// FSQRT under precision and rounding control.
[[gnu::always_inline]] inline Extended square_root(Environment& env, Extended x) {
  using namespace detail;
  if (is_normal(x) && !is_negative(x)) [[likely]]
    return square_root_finite(env, unpack_normal(x));
  return square_root_special(env, x);
}

}  // namespace emu
