// FMUL: the inline fast path for normal operands.
#pragma once

#include "runtime/fp/emulator/internals.h"

namespace emu {
namespace detail {

[[gnu::always_inline]] inline Extended multiply_finite(Environment& env, Unpacked a, Unpacked b) {
  // The product of two normalised significands needs at most one bit of normalising.
  u128 product = static_cast<u128>(a.significand) * b.significand;
  const int shift = static_cast<int>(~high_half(product) >> 63);
  product = shift_left_small(product, shift);
  const std::int32_t exponent = a.exponent + b.exponent - extended_bias + 1 - shift;
  return round_and_pack_controlled(env, a.sign != b.sign, exponent, high_half(product),
                                   low_half(product));
}

[[gnu::const]] Special multiply_special(std::uint16_t control, std::uint16_t status, Extended a,
                                        Extended b);

}  // namespace detail

// FMUL (a × b) under precision and rounding control.
[[gnu::always_inline]] inline Extended multiply(Environment& env, Extended a, Extended b) {
  using namespace detail;
  if (both_normal(a, b)) [[likely]] {
    return multiply_finite(env, unpack_normal(a), unpack_normal(b));
  }
  return take(env, multiply_special(env.control, env.status, a, b));
}

}  // namespace emu
