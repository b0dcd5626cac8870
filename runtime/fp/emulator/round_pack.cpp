// The one rounding routine: precision control, rounding control, denormal results, overflow.
#include "runtime/fp/emulator/internals.h"

namespace fp::emu::detail {

[[gnu::noinline]] Extended round_and_pack_general(Environment& env, bool sign, std::int32_t exponent,
                                                  std::uint64_t significand, std::uint64_t extra,
                                                  int precision) {
  env.status &= ~flag::c1;
  if (significand == 0 && extra == 0) return zero_of(sign);
  const Rounding rounding = rounding_of(env);
  // The kept bits are the top `precision` bits of the 128-bit significand:extra. The rounding point
  // stays there for denormal results too, so under reduced precision a denormal keeps fewer bits.
  const int dropped = 128 - precision;
  const u128 unit = u128{1} << dropped;
  const u128 mask = unit - 1;
  const auto rounds_up = [&](u128 v) {
    const u128 rest = v & mask;
    if (rest == 0) return false;
    switch (rounding) {
      case Rounding::nearest: return rest > unit / 2 || (rest == unit / 2 && (v & unit) != 0);
      case Rounding::down: return sign;
      case Rounding::up: return !sign;
      case Rounding::toward_zero: return false;
    }
    return false;
  };

  u128 v = make_u128(significand, extra);
  if (exponent < 1) {
    // Tininess is judged after rounding to the precision with an unbounded exponent: a value that
    // rounds up to the smallest normal is not tiny. Underflow (masked) needs tiny and inexact.
    const bool carries_to_normal = exponent == 0 && (v | mask) == ~u128{0} && rounds_up(v);
    const bool tiny = !carries_to_normal;
    v = shift_right_jam(v, 1 - exponent);
    exponent = 0;
    if (tiny && (v & mask) != 0) env.status |= flag::underflow;
  }
  if ((v & mask) != 0) {
    env.status |= flag::precision;
    if (rounds_up(v)) {
      env.status |= flag::c1;
      v = (v & ~mask) + unit;
      if (v == 0) {
        v = u128{1} << 127;
        ++exponent;
      }
    } else {
      v &= ~mask;
    }
  }
  const std::uint64_t kept = high_half(v);
  if (exponent == 0 && (kept >> 63) != 0) exponent = 1;  // a denormal rounded up to the smallest normal
  if (exponent >= extended_max_exponent) {
    env.status |= flag::overflow | flag::precision;
    const bool to_infinity = rounding == Rounding::nearest || (rounding == Rounding::up && !sign) ||
                             (rounding == Rounding::down && sign);
    if (to_infinity) {
      env.status |= flag::c1;
      return infinity_of(sign);
    }
    env.status &= ~flag::c1;
    return pack(sign, extended_max_exponent - 1, ~std::uint64_t{0} << (64 - precision));
  }
  return pack(sign, exponent, kept);
}

}  // namespace fp::emu::detail
