// FADD and FSUB.
#include <utility>

#include "runtime/fp/emulator/internals.h"

namespace fp::emu {
namespace {

using namespace detail;

// a + b for finite nonzero operands (b's sign already flipped for a subtraction).
inline Extended add_finite(Environment& env, Unpacked a, Unpacked b) {
  if (a.sign == b.sign) {
    if (a.exponent < b.exponent) std::swap(a, b);
    const u128 addend = shift_right_jam(make_u128(b.significand, 0), a.exponent - b.exponent);
    std::uint64_t high = a.significand + high_half(addend);
    std::uint64_t low = low_half(addend);
    std::int32_t exponent = a.exponent;
    if (high < a.significand) {  // carry out of the integer bit
      low = (low >> 1) | (low & 1) | (high << 63);
      high = (high >> 1) | extended_integer_bit;
      ++exponent;
    }
    return round_and_pack(env, a.sign, exponent, high, low, precision_of(env));
  }
  if (a.exponent < b.exponent || (a.exponent == b.exponent && a.significand < b.significand)) {
    std::swap(a, b);
  }
  if (a.exponent == b.exponent && a.significand == b.significand) {
    env.status &= ~flag::c1;
    return zero_of(rounding_of(env) == Rounding::down);
  }
  u128 difference = make_u128(a.significand, 0) -
                    shift_right_jam(make_u128(b.significand, 0), a.exponent - b.exponent);
  const std::uint64_t high = high_half(difference);
  const int shift = high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(low_half(difference));
  difference <<= shift;
  return round_and_pack(env, a.sign, a.exponent - shift, high_half(difference),
                        low_half(difference), precision_of(env));
}

// NaNs keep their sign in a subtraction, so `b` arrives unflipped and `negate_b` says to flip it.
[[gnu::cold, gnu::noinline]] Extended add_special(Environment& env, Extended a, Extended b,
                                                  bool negate_b) {
  const Class ca = classify(a);
  const Class cb = classify(b);
  Extended result;
  if (screen_operands(env, ca, cb, a, b, result)) return result;
  if (negate_b) b.sign_exponent ^= extended_sign_bit;
  env.status &= ~flag::c1;
  if (ca == Class::infinity) {
    if (cb == Class::infinity && is_negative(a) != is_negative(b)) return invalid_result(env);
    return a;
  }
  if (cb == Class::infinity) return b;
  if (ca == Class::zero && cb == Class::zero) {
    if (is_negative(a) == is_negative(b)) return a;
    return zero_of(rounding_of(env) == Rounding::down);
  }
  // A zero plus a nonzero number is that number, rounded to the precision.
  if (ca == Class::zero) {
    const Unpacked u = unpack_finite(b);
    return round_and_pack(env, u.sign, u.exponent, u.significand, 0, precision_of(env));
  }
  if (cb == Class::zero) {
    const Unpacked u = unpack_finite(a);
    return round_and_pack(env, u.sign, u.exponent, u.significand, 0, precision_of(env));
  }
  return add_finite(env, unpack_finite(a), unpack_finite(b));
}

}  // namespace

Extended add(Environment& env, Extended a, Extended b) {
  if (is_normal(a) && is_normal(b)) [[likely]] {
    return add_finite(env, unpack_normal(a), unpack_normal(b));
  }
  return add_special(env, a, b, false);
}

Extended subtract(Environment& env, Extended a, Extended b) {
  if (is_normal(a) && is_normal(b)) [[likely]] {
    Unpacked ub = unpack_normal(b);
    ub.sign = !ub.sign;
    return add_finite(env, unpack_normal(a), ub);
  }
  return add_special(env, a, b, true);
}

}  // namespace fp::emu
