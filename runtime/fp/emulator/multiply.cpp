// FMUL: the cold path.
#include "runtime/fp/emulator/multiply.h"

namespace emu::detail {

[[gnu::cold, gnu::noinline]] Special multiply_special(std::uint16_t control, std::uint16_t status,
                                                      Extended a, Extended b) {
  return on_words(control, status, [&](Environment& env) -> Extended {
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
  });
}

}  // namespace emu::detail
