// The out-of-line parts of the rounding routine: reduced precision, carries, denormal results,
// overflow.
#include "runtime/fp/emulator/internals.h"

namespace emu::detail {

[[gnu::noinline]] RoundedSpecial round_general(std::uint16_t control, std::uint16_t status,
                                               bool sign, std::int32_t exponent,
                                               std::uint64_t significand, std::uint64_t extra,
                                               Format format) {
  Environment env{control, status};
  const Rounded rounded = [&]() -> Rounded {
    env.status &= ~flag::c1;
    if (significand == 0 && extra == 0) return {sign, format.min_exponent, 0};
    const Rounding rounding = rounding_of(env);
    // The kept bits are the top `precision` bits of the 128-bit significand:extra.
    const int dropped = 128 - format.precision;
    const u128 unit = u128{1} << dropped;
    const u128 mask = unit - 1;
    const auto rounds_up = [&](u128 v) {
      const u128 rest = v & mask;
      if (rest == 0) return false;
      if (rounding == Rounding::nearest) {
        return rest > unit / 2 || (rest == unit / 2 && (v & unit) != 0);
      }
      return directed_rounds_up(rounding, sign);
    };

    u128 v = make_u128(significand, extra);
    if (exponent < format.min_exponent) {
      // Tininess is judged after rounding to the precision with an unbounded exponent: a value that
      // rounds up to the smallest normal is not tiny. Underflow (masked) needs tiny and inexact.
      const bool carries_to_normal =
          exponent == format.min_exponent - 1 && (v | mask) == ~u128{0} && rounds_up(v);
      v = shift_right_jam(v, format.min_exponent - exponent);
      exponent = format.min_exponent;
      if (!carries_to_normal && (v & mask) != 0) env.status |= flag::underflow;
    }
    if ((v & mask) != 0) {
      env.status |= flag::precision;
      if (rounds_up(v)) {
        env.status |= flag::c1;
        v = (v & ~mask) + unit;
        if (v == 0) {  // carried out of the top: the next power of two
          v = u128{1} << 127;
          ++exponent;
        }
      } else {
        v &= ~mask;
      }
    }
    if (exponent > format.max_exponent) {
      env.status |= flag::overflow | flag::precision;
      const bool to_infinity = rounding == Rounding::nearest || directed_rounds_up(rounding, sign);
      if (to_infinity) {
        env.status |= flag::c1;
        return {sign, format.max_exponent + 1, extended_integer_bit};
      }
      env.status &= ~flag::c1;
      return {sign, format.max_exponent, ~std::uint64_t{0} << (64 - format.precision)};
    }
    return {sign, exponent, high_half(v)};
  }();
  return {rounded, env.status};
}

[[gnu::noinline]] Special round_and_pack_reduced(std::uint16_t control, std::uint16_t status,
                                                 bool sign, std::int32_t exponent,
                                                 std::uint64_t significand, std::uint64_t extra,
                                                 int precision) {
  return on_words(control, status, [&](Environment& env) -> Extended {
    return pack(
        round_to_format(env, sign, exponent, significand, extra, working_format(precision)));
  });
}

}  // namespace emu::detail
