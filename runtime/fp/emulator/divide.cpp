// FDIV: the cold path.
#include "runtime/fp/emulator/divide.h"

namespace emu::detail {

[[gnu::cold, gnu::noinline]] Special divide_special(std::uint16_t control, std::uint16_t status,
                                                    Extended a, Extended b) {
  return on_words(control, status, [&](Environment& env) -> Extended {
    const Class ca = classify(a);
    const Class cb = classify(b);
    // The zero divisor is found before the denormal dividend: ZE alone.
    if (ca == Class::denormal && cb == Class::zero) {
      env.status = (env.status & ~flag::c1) | flag::zero_divide;
      return infinity_of(is_negative(a) != is_negative(b));
    }
    Extended result;
    if (screen_operands(env, ca, cb, a, b, result)) return result;
    env.status &= ~flag::c1;
    const bool sign = is_negative(a) != is_negative(b);
    if (ca == Class::infinity) {
      if (cb == Class::infinity) return invalid_result(env);
      return infinity_of(sign);
    }
    if (cb == Class::infinity) return zero_of(sign);
    if (cb == Class::zero) {
      if (ca == Class::zero) return invalid_result(env);
      env.status |= flag::zero_divide;
      return infinity_of(sign);
    }
    if (ca == Class::zero) return zero_of(sign);
    return divide_finite(env, unpack_finite(a), unpack_finite(b));
  });
}

}  // namespace emu::detail
