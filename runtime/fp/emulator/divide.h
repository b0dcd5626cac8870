// FDIV: the inline fast path for normal operands.
#pragma once

#include "runtime/fp/emulator/internals.h"

namespace emu {
namespace detail {

// One hardware division gives a 64-bit quotient with its integer bit set; the remainder, compared
// with half the divisor, supplies the rounding bits exactly.
[[gnu::always_inline]] inline Extended divide_finite(Environment& env, Unpacked a, Unpacked b) {
  std::int32_t exponent = a.exponent - b.exponent + extended_bias;
  QuotientRemainder qr;
  if (a.significand < b.significand) {
    qr = divide_128_by_64(a.significand, 0, b.significand);
    --exponent;
  } else {
    qr = divide_128_by_64(a.significand >> 1, a.significand << 63, b.significand);
  }
  // The remainder against half the divisor: at or above half sets the top bit, anything but zero or
  // exactly half the sticky bit.
  const std::uint64_t complement = b.significand - qr.remainder;
  const std::uint64_t extra =
      (static_cast<std::uint64_t>(qr.remainder >= complement && qr.remainder != 0) << 63) |
      static_cast<std::uint64_t>(qr.remainder != 0 && qr.remainder != complement);
  return round_and_pack_controlled(env, a.sign != b.sign, exponent, qr.quotient, extra);
}

[[gnu::const]] Special divide_special(std::uint16_t control, std::uint16_t status, Extended a,
                                      Extended b);

}  // namespace detail

// FDIV (a / b) under precision and rounding control.
[[gnu::always_inline]] inline Extended divide(Environment& env, Extended a, Extended b) {
  using namespace detail;
  if (both_normal(a, b)) [[likely]] {
    return divide_finite(env, unpack_normal(a), unpack_normal(b));
  }
  return take(env, divide_special(env.control, env.status, a, b));
}

}  // namespace emu
