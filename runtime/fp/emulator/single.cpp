// FLD m32 and FST m32: the cold paths.
#include "runtime/fp/emulator/single.h"

namespace emu::detail {
namespace {

constexpr std::uint32_t single_infinity = 0x7F800000;
constexpr std::uint32_t single_quiet_bit = 0x00400000;
constexpr std::uint32_t single_indefinite = 0xFFC00000;

}  // namespace

[[gnu::cold, gnu::noinline]] Special load_single_special(std::uint16_t control,
                                                         std::uint16_t status, std::uint32_t bits) {
  return on_words(control, status, [&](Environment& env) -> Extended {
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
  });
}

[[gnu::cold, gnu::noinline]] SingleSpecial store_single_special(std::uint16_t control,
                                                                std::uint16_t status, Extended x) {
  Environment env{control, status};
  const std::uint32_t bits = [&]() -> std::uint32_t {
    const bool sign = is_negative(x);
    const std::uint32_t sign_bits = sign ? single_sign_bit : 0;
    env.status &= ~flag::c1;
    switch (classify(x)) {
      case Class::zero:
        return sign_bits;
      case Class::infinity:
        return sign_bits | single_infinity;
      case Class::unsupported:
        env.status |= flag::invalid;
        return single_indefinite;
      case Class::signalling_nan:
        env.status |= flag::invalid;
        [[fallthrough]];
      case Class::quiet_nan:
        return sign_bits | single_infinity | single_quiet_bit |
               static_cast<std::uint32_t>((x.significand >> 40) & 0x7FFFFF);
      case Class::denormal:
      case Class::normal:
        break;
    }
    const Unpacked u = unpack_finite(x);
    return pack_single(round_to_format(env, u.sign, u.exponent, u.significand, 0, single_format));
  }();
  return {bits, env.status};
}

}  // namespace emu::detail
