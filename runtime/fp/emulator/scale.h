// FSCALE: the inline fast path for normal operands.
#pragma once

#include "runtime/fp/emulator/internals.h"

namespace emu {
namespace detail {

// trunc(n) for a finite n, clamped where any larger magnitude gives the same overflow or underflow.
inline std::int32_t truncated_scale(Unpacked n) {
  const std::int32_t e = n.exponent - extended_bias;
  if (e < 0) return 0;
  const std::int32_t magnitude =
      e > 20 ? 0x200000 : static_cast<std::int32_t>(n.significand >> (63 - e));
  return n.sign ? -magnitude : magnitude;
}

inline Extended scale_finite(Environment& env, Unpacked x, Unpacked n) {
  return round_and_pack(env, x.sign, x.exponent + truncated_scale(n), x.significand, 0, 64);
}

[[gnu::const]] Special scale_special(std::uint16_t control, std::uint16_t status, Extended x,
                                     Extended n);

}  // namespace detail

// FSCALE: x times 2 to the power of n truncated toward zero.
[[gnu::always_inline]] inline Extended scale(Environment& env, Extended x, Extended n) {
  using namespace detail;
  if (is_normal(x) && is_normal(n)) [[likely]] {
    return scale_finite(env, unpack_normal(x), unpack_normal(n));
  }
  return take(env, scale_special(env.control, env.status, x, n));
}

}  // namespace emu
