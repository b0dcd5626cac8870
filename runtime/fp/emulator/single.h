// FLD m32 and FST m32: conversions between single and the working format, inline for normal
// numbers.
#pragma once

#include "runtime/fp/emulator/internals.h"

namespace emu {
namespace detail {

inline constexpr int single_bias = 127;
inline constexpr std::uint32_t single_sign_bit = 0x80000000;

inline std::uint32_t pack_single(Rounded r) {
  const std::uint32_t sign_bits = r.sign ? single_sign_bit : 0;
  const auto fraction = static_cast<std::uint32_t>(r.significand >> 40);
  if ((r.significand >> 63) == 0) return sign_bits | fraction;  // a denormal or zero
  return sign_bits |
         (static_cast<std::uint32_t>(r.exponent - (extended_bias - single_bias)) << 23) |
         (fraction & 0x7FFFFF);
}

// Zeros, denormals, infinities and NaNs of either format.
[[gnu::const]] Special load_single_special(std::uint16_t control, std::uint16_t status,
                                           std::uint32_t bits);
struct SingleSpecial {
  std::uint32_t bits = 0;
  std::uint16_t status = 0;
};
[[gnu::const]] SingleSpecial store_single_special(std::uint16_t control, std::uint16_t status,
                                                  Extended x);

}  // namespace detail

// FLD m32: exact widening; a signalling NaN is quieted (IE), a denormal raises DE.
[[gnu::always_inline]] inline Extended load_single(Environment& env, std::uint32_t bits) {
  using namespace detail;
  env.status &= ~flag::c1;
  const std::uint32_t field = (bits >> 23) & 0xFF;
  if (field - 1 < 0xFE) [[likely]] {
    // The fraction shifted to the top leaves the exponent field's lowest bit on the integer bit,
    // which is set anyway.
    return pack((bits & single_sign_bit) != 0, field - single_bias + extended_bias,
                extended_integer_bit | (static_cast<std::uint64_t>(bits) << 40));
  }
  return take(env, load_single_special(env.control, env.status, bits));
}

// FST m32: rounds under the rounding control to single's precision and range.
[[gnu::always_inline]] inline std::uint32_t store_single(Environment& env, Extended x) {
  using namespace detail;
  // To nearest within single's normal range (which lies inside the working format's): the
  // rounding increment carries into the exponent field by itself, and only a carry into infinity
  // needs the full routine.
  const std::int32_t field = exponent_field(x) - (extended_bias - single_bias);
  if (static_cast<std::uint32_t>(field - 1) < 0xFE &&
      static_cast<std::int64_t>(x.significand) < 0 && rounds_to_nearest(env)) [[likely]] {
    const std::uint64_t kept = x.significand >> 40;
    const std::uint64_t rest = x.significand & 0xFFFFFFFFFF;
    const std::uint64_t up = rest + (kept & 1) > 0x8000000000;
    const auto magnitude =
        static_cast<std::uint32_t>((static_cast<std::uint64_t>(field - 1) << 23) + kept + up);
    if (magnitude < 0x7F800000) [[likely]] {
      env.status = static_cast<std::uint16_t>((env.status & ~flag::c1) |
                                              (std::uint64_t{rest != 0} << 5) | (up << 9));
      return (is_negative(x) ? single_sign_bit : 0) | magnitude;
    }
  }
  if (is_normal(x)) {
    return pack_single(
        round_to_format(env, is_negative(x), exponent_field(x), x.significand, 0, single_format));
  }
  const SingleSpecial special = store_single_special(env.control, env.status, x);
  env.status = special.status;
  return special.bits;
}

}  // namespace emu
