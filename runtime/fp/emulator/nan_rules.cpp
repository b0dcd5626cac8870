// The x87's rules for NaN operands and invalid operations, in one place. A NaN result, propagated
// or the indefinite, clears C1 (nothing was rounded).
#include "runtime/fp/emulator/internals.h"

namespace emu::detail {

Extended invalid_result(Environment& env) {
  env.status = static_cast<std::uint16_t>((env.status & ~flag::c1) | flag::invalid);
  return extended_indefinite;
}

Extended propagate_nan(Environment& env, Extended a) {
  env.status &= ~flag::c1;
  if (classify(a) == Class::signalling_nan) env.status |= flag::invalid;
  return {a.significand | extended_quiet_bit, a.sign_exponent};
}

// Between two NaNs a quiet one beats a signalling one; otherwise the larger significand wins, and
// of two equal significands the positive one.
Extended propagate_nan(Environment& env, Extended a, Extended b) {
  const Class ca = classify(a);
  const Class cb = classify(b);
  env.status &= ~flag::c1;
  if (ca == Class::signalling_nan || cb == Class::signalling_nan) env.status |= flag::invalid;
  if (!is_nan(cb)) return propagate_nan(env, a);
  if (!is_nan(ca)) return propagate_nan(env, b);
  Extended winner = a;
  if (ca != cb) {
    winner = ca == Class::quiet_nan ? a : b;
  } else if (a.significand != b.significand) {
    winner = a.significand > b.significand ? a : b;
  } else {
    winner.sign_exponent = a.sign_exponent & b.sign_exponent;
  }
  return {winner.significand | extended_quiet_bit, winner.sign_exponent};
}

bool screen_operands(Environment& env, Class ca, Class cb, Extended a, Extended b,
                     Extended& result) {
  if (ca == Class::unsupported || cb == Class::unsupported) {
    result = invalid_result(env);
    return true;
  }
  if (is_nan(ca) || is_nan(cb)) {
    result = propagate_nan(env, a, b);
    return true;
  }
  if (ca == Class::denormal || cb == Class::denormal) env.status |= flag::denormal;
  return false;
}

bool screen_operand(Environment& env, Class c, Extended x, Extended& result) {
  if (c == Class::unsupported) {
    result = invalid_result(env);
    return true;
  }
  if (is_nan(c)) {
    result = propagate_nan(env, x);
    return true;
  }
  if (c == Class::denormal) env.status |= flag::denormal;
  return false;
}

}  // namespace emu::detail
