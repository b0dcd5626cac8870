// FSCALE: the cold path.
#include "runtime/fp/emulator/scale.h"

namespace emu::detail {

[[gnu::cold, gnu::noinline]] Special scale_special(std::uint16_t control, std::uint16_t status,
                                                   Extended x, Extended n) {
  return on_words(control, status, [&](Environment& env) -> Extended {
    const Class cx = classify(x);
    const Class cn = classify(n);
    Extended result;
    if (screen_operands(env, cx, cn, x, n, result)) return result;
    env.status &= ~flag::c1;
    if (cn == Class::infinity) {
      const bool up = !is_negative(n);
      if (cx == Class::zero) return up ? invalid_result(env) : x;
      if (cx == Class::infinity) return up ? x : invalid_result(env);
      return up ? infinity_of(is_negative(x)) : zero_of(is_negative(x));
    }
    if (cx == Class::zero || cx == Class::infinity) return x;
    const Unpacked un = cn == Class::zero ? Unpacked{} : unpack_finite(n);
    return scale_finite(env, unpack_finite(x), un);
  });
}

}  // namespace emu::detail
