// FMUL.
#include "runtime/fp/emulator/internals.h"

namespace emu {
namespace {

using namespace detail;

[[gnu::always_inline]] inline Extended multiply_finite(Environment& env, Unpacked a, Unpacked b) {
  u128 product = static_cast<u128>(a.significand) * b.significand;
  std::int32_t exponent = a.exponent + b.exponent - extended_bias + 1;
  if ((high_half(product) >> 63) == 0) {
    product <<= 1;
    --exponent;
  }
  return round_and_pack(env, a.sign != b.sign, exponent, high_half(product), low_half(product),
                        precision_of(env));
}

[[gnu::cold, gnu::noinline]] Extended multiply_special(Environment& env, Extended a, Extended b) {
  const Class ca = classify(a);
  const Class cb = classify(b);
  Extended result;
  if (screen_operands(env, ca, cb, a, b, result)) return result;
  env.status &= ~flag::c1;
  const bool sign = is_negative(a) != is_negative(b);
  if (ca == Class::infinity || cb == Class::infinity) {
    if (ca == Class::zero || cb == Class::zero) return invalid_result(env);
    return infinity_of(sign);
  }
  if (ca == Class::zero || cb == Class::zero) return zero_of(sign);
  return multiply_finite(env, unpack_finite(a), unpack_finite(b));
}

}  // namespace

Extended multiply(Environment& env, Extended a, Extended b) {
  if (is_normal(a) && is_normal(b)) [[likely]] {
    return multiply_finite(env, unpack_normal(a), unpack_normal(b));
  }
  return multiply_special(env, a, b);
}

}  // namespace emu
