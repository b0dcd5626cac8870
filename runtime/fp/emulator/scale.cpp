// FSCALE: x times 2 to the power of n truncated toward zero.
#include "runtime/fp/emulator/internals.h"

namespace emu {
namespace {

using namespace detail;

// trunc(n) for a finite n, clamped where any larger magnitude gives the same overflow or underflow.
std::int32_t truncated_scale(Unpacked n) {
  const std::int32_t e = n.exponent - extended_bias;
  if (e < 0) return 0;
  const std::int32_t magnitude =
      e > 20 ? 0x200000 : static_cast<std::int32_t>(n.significand >> (63 - e));
  return n.sign ? -magnitude : magnitude;
}

inline Extended scale_finite(Environment& env, Unpacked x, Unpacked n) {
  return round_and_pack(env, x.sign, x.exponent + truncated_scale(n), x.significand, 0, 64);
}

[[gnu::cold, gnu::noinline]] Extended scale_special(Environment& env, Extended x, Extended n) {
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
}

}  // namespace

Extended scale(Environment& env, Extended x, Extended n) {
  if (is_normal(x) && is_normal(n)) [[likely]] {
    return scale_finite(env, unpack_normal(x), unpack_normal(n));
  }
  return scale_special(env, x, n);
}

}  // namespace emu
