// F2XM1: the table of the reduction, built at compile time, and the cold path.
#include "runtime/fp/emulator/exp2.h"

namespace emu::detail {
namespace {

// 2^(k/256) × 2^127 for k = 0..255, by the exponential series in 127-bit fixed point.
constexpr u128 exp2_of(std::uint64_t k) {
  const u128 z = (ln2_scaled / 512) * k + ((ln2_scaled % 512) * k) / 512;  // k ln2 / 256, 127 bits
  u128 sum = u128{1} << 127;
  u128 term = sum;
  for (std::uint64_t n = 1; term != 0; ++n) {
    term = multiply_q127(term, z) / n;
    sum += term;
  }
  return sum;
}

constexpr std::array<ExpEntry, 256> make_exp2_table() {
  std::array<ExpEntry, 256> table{};
  for (std::uint64_t k = 0; k < 256; ++k) {
    const u128 power = exp2_of(k);
    table[k] = {power, multiply_q127(power, ln2_scaled >> 1)};
  }
  return table;
}

}  // namespace

constexpr std::array<ExpEntry, 256> exp2_table = make_exp2_table();

[[gnu::cold, gnu::noinline]] Extended exp2_special(Environment& env, Extended x) {
  const Class c = classify(x);
  Extended result;
  if (screen_operand(env, c, x, result)) return result;
  env.status &= ~flag::c1;
  if (c == Class::zero) return x;
  if (c == Class::infinity)
    return is_negative(x) ? pack(true, extended_bias, extended_integer_bit) : x;
  env.status |= flag::precision;
  const Unpacked u = unpack_finite(x);
  if (u.exponent < extended_bias - 9) return exp2_small(env, u);
  if (u.exponent < extended_bias ||
      (u.exponent == extended_bias && x.significand == extended_integer_bit)) {
    return exp2_main(env, u);
  }
  return x;  // outside the domain this machine's x87 returns the operand (inexact)
}

}  // namespace emu::detail
