// FSQRT: the cold path.
#include "runtime/fp/emulator/square_root.h"

namespace emu::detail {

[[gnu::cold, gnu::noinline]] Extended square_root_special(Environment& env, Extended x) {
  const Class c = classify(x);
  // The negative sign is found before the denormal: IE alone.
  if (c == Class::denormal && is_negative(x)) return invalid_result(env);
  Extended result;
  if (screen_operand(env, c, x, result)) return result;
  env.status &= ~flag::c1;
  if (c == Class::zero) return x;
  if (is_negative(x)) return invalid_result(env);
  if (c == Class::infinity) return x;
  return square_root_finite(env, unpack_finite(x));
}

}  // namespace emu::detail
