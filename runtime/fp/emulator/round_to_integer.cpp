// FRNDINT: the cold path.
#include "runtime/fp/emulator/round_to_integer.h"

namespace emu::detail {

[[gnu::cold, gnu::noinline]] Special round_special(std::uint16_t control, std::uint16_t status,
                                                   Extended x) {
  return on_words(control, status, [&](Environment& env) -> Extended {
    const Class c = classify(x);
    Extended result;
    if (screen_operand(env, c, x, result)) return result;
    env.status &= ~flag::c1;
    if (c == Class::zero || c == Class::infinity) return x;
    return round_finite(env, unpack_finite(x));
  });
}

}  // namespace emu::detail
