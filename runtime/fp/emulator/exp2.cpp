// F2XM1: the tables of the reduction, built at compile time, and the cold path.
#include "runtime/fp/emulator/exp2.h"

namespace emu::detail {
namespace {

// j ln 2 / 64 × 2^127 = j ln 2 / 4096 × 2^133, for 0 <= j <= 64.
constexpr u128 ln2_times(std::uint64_t j) {
  return (ln2_scaled / 128) * j + ((ln2_scaled % 128) * j) / 128;
}

// e^z × 2^126 for 0 <= z <= ln 2 given × 2^127, by the exponential series.
constexpr u128 exp_q126(u128 z) {
  u128 sum = u128{1} << 126;
  u128 term = sum;
  for (std::uint64_t n = 1; term != 0; ++n) {
    term = multiply_q127(term, z) / n;
    sum += term;
  }
  return sum;
}

// (e^z - 1) × 2^133 for 0 <= z < 2^-6 given × 2^133.
constexpr u128 exp_minus_1_q133(u128 z) {
  u128 sum = z;
  u128 term = z;
  for (std::uint64_t n = 2; term != 0; ++n) {
    term = (multiply_high_exact(term, z) >> 5) / n;
    sum += term;
  }
  return sum;
}

constexpr Exp2Tables make_exp2_tables() {
  // 2^(i / 64) × 2^126 and (2^(j / 4096) - 1) × 2^133, their product exact to 2^-128.
  std::array<u128, 65> coarse{};
  for (std::uint64_t i = 0; i <= 64; ++i) {
    coarse[i] = i % 64 == 0 ? u128{1} << (126 + i / 64) : exp_q126(ln2_times(i));
  }
  std::array<u128, 64> fine{};
  for (std::uint64_t j = 0; j < 64; ++j) fine[j] = exp_minus_1_q133(ln2_times(j));
  Exp2Tables t;
  for (std::size_t k = 0; k < 4096; ++k) {
    t.power[k] = coarse[k / 64] + (multiply_high_exact(coarse[k / 64], fine[k % 64]) >> 5);
  }
  t.power[4096] = coarse[64];
  return t;
}

}  // namespace

constexpr Exp2Tables exp2_tables = make_exp2_tables();

[[gnu::cold, gnu::noinline]] Special exp2_special(std::uint16_t control, std::uint16_t status,
                                                  Extended x) {
  return on_words(control, status, [&](Environment& env) -> Extended {
    const Class c = classify(x);
    Extended result;
    if (screen_operand(env, c, x, result)) return result;
    env.status &= ~flag::c1;
    if (c == Class::zero) return x;
    if (c == Class::infinity)
      return is_negative(x) ? pack(true, extended_bias, extended_integer_bit) : x;
    env.status |= flag::precision;
    const Unpacked u = unpack_finite(x);
    if (u.exponent < extended_bias - 13) return exp2_small(env, u);
    if (u.exponent < extended_bias ||
        (u.exponent == extended_bias && x.significand == extended_integer_bit)) {
      return exp2_main(env, u);
    }
    return x;  // outside the domain this machine's x87 returns the operand (inexact)
  });
}

}  // namespace emu::detail
