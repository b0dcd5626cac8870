// FADD and FSUB: the cold path (zeros, infinities, NaNs, denormals, unsupported encodings).
#include "runtime/fp/emulator/add.h"

namespace emu::detail {

[[gnu::cold, gnu::noinline]] Special add_special(std::uint16_t control, std::uint16_t status,
                                                 Extended a, Extended b, bool negate_b) {
  return on_words(control, status, [&](Environment& env) -> Extended {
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
  });
}

}  // namespace emu::detail
