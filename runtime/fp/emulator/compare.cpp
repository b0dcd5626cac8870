// FCOM, FUCOM and FXAM: the condition codes.
#include "runtime/fp/emulator/internals.h"

namespace emu {
namespace {

using namespace detail;

constexpr std::uint16_t greater = 0;
constexpr std::uint16_t less = flag::c0;
constexpr std::uint16_t equal = flag::c3;
constexpr std::uint16_t unordered = flag::c3 | flag::c2 | flag::c0;

void set_condition(Environment& env, std::uint16_t codes) {
  env.status = static_cast<std::uint16_t>((env.status & ~flag::condition) | codes);
}

// Orders magnitudes of zeros, denormals, normals and infinities: a denormal's exponent field 0
// stands for the same scale as 1, so pseudo-denormals compare as the value they have.
u128 magnitude_key(Extended x) {
  const std::uint64_t e = exponent_field(x);
  if (x.significand == 0) return 0;
  return make_u128(e == 0 ? 1 : e, x.significand);
}

std::uint16_t order(Extended a, Extended b) {
  const u128 ka = magnitude_key(a);
  const u128 kb = magnitude_key(b);
  if (ka == 0 && kb == 0) return equal;
  const bool na = is_negative(a);
  const bool nb = is_negative(b);
  if (na != nb) return na ? less : greater;
  if (ka == kb) return equal;
  return (ka < kb) != na ? less : greater;
}

[[gnu::cold, gnu::noinline]] void compare_special(Environment& env, Extended a, Extended b,
                                                  bool quiet_nans_allowed) {
  const Class ca = classify(a);
  const Class cb = classify(b);
  if (ca == Class::unsupported || cb == Class::unsupported || is_nan(ca) || is_nan(cb)) {
    const bool signalling = ca == Class::signalling_nan || cb == Class::signalling_nan ||
                            ca == Class::unsupported || cb == Class::unsupported;
    if (signalling || !quiet_nans_allowed) env.status |= flag::invalid;
    set_condition(env, unordered);
    return;
  }
  if (ca == Class::denormal || cb == Class::denormal) env.status |= flag::denormal;
  set_condition(env, order(a, b));
}

// Two normal numbers: by sign, then exponent, then significand.
inline std::uint16_t order_normal(Extended a, Extended b) {
  const bool na = is_negative(a);
  if (na != is_negative(b)) return na ? less : greater;
  if (a.sign_exponent == b.sign_exponent && a.significand == b.significand) return equal;
  const bool smaller = exponent_field(a) != exponent_field(b)
                           ? exponent_field(a) < exponent_field(b)
                           : a.significand < b.significand;
  return smaller != na ? less : greater;
}

inline void compare_values(Environment& env, Extended a, Extended b, bool quiet_nans_allowed) {
  if (is_normal(a) && is_normal(b)) [[likely]] {
    set_condition(env, order_normal(a, b));
    return;
  }
  compare_special(env, a, b, quiet_nans_allowed);
}

}  // namespace

void compare(Environment& env, Extended a, Extended b) {
  compare_values(env, a, b, false);
}

void compare_unordered(Environment& env, Extended a, Extended b) {
  compare_values(env, a, b, true);
}

void examine(Environment& env, Extended x) {
  if (is_normal(x)) [[likely]] {
    set_condition(env, is_negative(x) ? flag::c2 | flag::c1 : flag::c2);
    return;
  }
  std::uint16_t codes = 0;
  switch (classify(x)) {
    case Class::unsupported:
      codes = 0;
      break;
    case Class::quiet_nan:
    case Class::signalling_nan:
      codes = flag::c0;
      break;
    case Class::normal:
      codes = flag::c2;
      break;
    case Class::infinity:
      codes = flag::c2 | flag::c0;
      break;
    case Class::zero:
      codes = flag::c3;
      break;
    case Class::denormal:
      codes = flag::c3 | flag::c2;
      break;
  }
  if (is_negative(x)) codes |= flag::c1;
  set_condition(env, codes);
}

}  // namespace emu
