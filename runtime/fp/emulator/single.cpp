// FLD m32 and FST m32: conversions between single and the working format.
#include "runtime/fp/emulator/internals.h"

namespace fp::emu {

using namespace detail;

namespace {

constexpr int single_bias = 127;
constexpr std::uint32_t single_sign_bit = 0x80000000;
constexpr std::uint32_t single_infinity = 0x7F800000;
constexpr std::uint32_t single_quiet_bit = 0x00400000;
constexpr std::uint32_t single_indefinite = 0xFFC00000;

[[gnu::cold, gnu::noinline]] Extended load_single_special(Environment& env, std::uint32_t bits) {
  const bool sign = (bits & single_sign_bit) != 0;
  const std::uint32_t fraction = bits & 0x7FFFFF;
  if ((bits & single_infinity) == single_infinity) {
    if (fraction == 0) return infinity_of(sign);
    if ((fraction & single_quiet_bit) == 0) env.status |= flag::invalid;
    return pack(sign, extended_max_exponent,
                extended_integer_bit | extended_quiet_bit | (std::uint64_t{fraction} << 40));
  }
  if (fraction == 0) return zero_of(sign);
  env.status |= flag::denormal;
  const int shift = std::countl_zero(fraction) - 8;  // brings the leading one to bit 23
  return pack(sign, extended_bias - single_bias + 1 - shift,
              std::uint64_t{fraction} << (40 + shift));
}

// Rounds a finite nonzero value to single: `exponent` is the single exponent the value would have
// (below 1 for a denormal result), `significand` its 64 bits with the integer bit set.
std::uint32_t round_to_single(Environment& env, bool sign, std::int32_t exponent,
                              std::uint64_t significand) {
  const Rounding rounding = rounding_of(env);
  const std::uint32_t sign_bits = sign ? single_sign_bit : 0;
  const auto rounds_up = [&](std::uint64_t v, int dropped) {
    const std::uint64_t unit = std::uint64_t{1} << dropped;
    const std::uint64_t rest = v & (unit - 1);
    if (rest == 0) return false;
    switch (rounding) {
      case Rounding::nearest: return rest > unit / 2 || (rest == unit / 2 && (v & unit) != 0);
      case Rounding::down: return sign;
      case Rounding::up: return !sign;
      case Rounding::toward_zero: return false;
    }
    return false;
  };
  env.status &= ~flag::c1;
  std::uint64_t v = significand;
  if (exponent < 1) {
    const bool carries_to_normal =
        exponent == 0 && (v | 0xFFFFFFFFFF) == ~std::uint64_t{0} && rounds_up(v, 40);
    v = shift_right_jam(v, 1 - exponent);
    exponent = 1;
    if (!carries_to_normal && (v & 0xFFFFFFFFFF) != 0) env.status |= flag::underflow;
  }
  if ((v & 0xFFFFFFFFFF) != 0) {
    env.status |= flag::precision;
    const bool up = rounds_up(v, 40);
    v >>= 40;
    if (up) {
      ++v;
      env.status |= flag::c1;
    }
  } else {
    v >>= 40;
  }
  // v holds up to 25 bits; adding it to the exponent field carries a rounded-up significand into the
  // exponent and turns a denormal that reached 2^23 into the smallest normal.
  const std::uint32_t magnitude = (static_cast<std::uint32_t>(exponent - 1) << 23) + static_cast<std::uint32_t>(v);
  if (exponent >= 0xFF || magnitude >= single_infinity) {
    env.status |= flag::overflow | flag::precision;
    const bool to_infinity = rounding == Rounding::nearest || (rounding == Rounding::up && !sign) ||
                             (rounding == Rounding::down && sign);
    if (to_infinity) {
      env.status |= flag::c1;
      return sign_bits | single_infinity;
    }
    env.status &= ~flag::c1;
    return sign_bits | (single_infinity - 1);
  }
  return sign_bits | magnitude;
}

[[gnu::cold, gnu::noinline]] std::uint32_t store_single_special(Environment& env, Extended x) {
  const bool sign = is_negative(x);
  const std::uint32_t sign_bits = sign ? single_sign_bit : 0;
  env.status &= ~flag::c1;
  switch (classify(x)) {
    case Class::zero: return sign_bits;
    case Class::infinity: return sign_bits | single_infinity;
    case Class::unsupported: env.status |= flag::invalid; return single_indefinite;
    case Class::signalling_nan: env.status |= flag::invalid; [[fallthrough]];
    case Class::quiet_nan:
      return sign_bits | single_infinity | single_quiet_bit |
             static_cast<std::uint32_t>((x.significand >> 40) & 0x7FFFFF);
    case Class::denormal:
    case Class::normal: break;
  }
  const Unpacked u = unpack_finite(x);
  return round_to_single(env, sign, u.exponent - extended_bias + single_bias, u.significand);
}

}  // namespace

Extended load_single(Environment& env, std::uint32_t bits) {
  env.status &= ~flag::c1;
  const std::uint32_t field = (bits >> 23) & 0xFF;
  if (field - 1 < 0xFE) [[likely]] {
    return pack((bits & single_sign_bit) != 0, field - single_bias + extended_bias,
                extended_integer_bit | (std::uint64_t{bits & 0x7FFFFF} << 40));
  }
  return load_single_special(env, bits);
}

std::uint32_t store_single(Environment& env, Extended x) {
  if (is_normal(x)) [[likely]] {
    const std::int32_t exponent = exponent_field(x) - extended_bias + single_bias;
    // In range and exact: the common case of a value that came from a single.
    if (exponent >= 1 && exponent < 0xFF && rounding_of(env) == Rounding::nearest) {
      // In range under round to nearest: the rounding is data, not control flow, and a carry into
      // the exponent field is part of the sum. Only a carry to infinity takes the long way.
      const std::uint64_t rest = x.significand & 0xFFFFFFFFFF;
      const std::uint64_t kept = x.significand >> 40;
      const std::uint64_t up = (rest >> 39) & (((rest & 0x7FFFFFFFFF) != 0) | (kept & 1));
      const std::uint32_t magnitude =
          (static_cast<std::uint32_t>(exponent - 1) << 23) + static_cast<std::uint32_t>(kept + up);
      if (magnitude < single_infinity) [[likely]] {
        env.status = static_cast<std::uint16_t>((env.status & ~flag::c1) |
                                                (std::uint64_t{rest != 0} << 5) | (up << 9));
        return (is_negative(x) ? single_sign_bit : 0) | magnitude;
      }
    }
    return round_to_single(env, is_negative(x), exponent, x.significand);
  }
  return store_single_special(env, x);
}

}  // namespace fp::emu
