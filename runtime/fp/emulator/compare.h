// FCOM, FUCOM and FXAM: the condition codes, inline for normal numbers and zeros.
#pragma once

#include "runtime/fp/emulator/internals.h"

namespace emu {
namespace detail {

inline constexpr std::uint16_t greater = 0;
inline constexpr std::uint16_t less = flag::c0;
inline constexpr std::uint16_t equal = flag::c3;
inline constexpr std::uint16_t unordered = flag::c3 | flag::c2 | flag::c0;

inline void set_condition(Environment& env, std::uint16_t codes) {
  env.status = static_cast<std::uint16_t>((env.status & ~flag::condition) | codes);
}

inline bool is_normal_or_zero(Extended x) {
  return is_normal(x) || is_zero(x);
}

// Two operands that are normal numbers or zeros: zeros of either sign are equal; otherwise by sign,
// then by exponent and significand, in which a zero is below every normal number.
[[gnu::always_inline]] inline std::uint16_t order_normal_or_zero(Extended a, Extended b) {
  if ((a.significand | b.significand) == 0) return equal;
  const bool na = is_negative(a);
  if (na != is_negative(b)) return na ? less : greater;
  if (a.sign_exponent == b.sign_exponent && a.significand == b.significand) return equal;
  const bool smaller = exponent_field(a) != exponent_field(b)
                           ? exponent_field(a) < exponent_field(b)
                           : a.significand < b.significand;
  return smaller != na ? less : greater;
}

// Every other pair: NaNs, unsupported encodings, denormals, infinities.
[[gnu::const]] std::uint16_t compare_special(std::uint16_t status, Extended a, Extended b,
                                             bool quiet_nans_allowed);
[[gnu::const]] std::uint16_t examine_special(std::uint16_t status, Extended x);

[[gnu::always_inline]] inline void compare_values(Environment& env, Extended a, Extended b,
                                                  bool quiet_nans_allowed) {
  if (is_normal_or_zero(a) && is_normal_or_zero(b)) [[likely]] {
    set_condition(env, order_normal_or_zero(a, b));
    return;
  }
  env.status = compare_special(env.status, a, b, quiet_nans_allowed);
}

}  // namespace detail

// FCOM and FUCOM of a with b: C3/C2/C0 = 000 greater, 001 less, 100 equal, 111 unordered; C1
// cleared. FCOM raises IE for any NaN, FUCOM only for a signalling one.
[[gnu::always_inline]] inline void compare(Environment& env, Extended a, Extended b) {
  detail::compare_values(env, a, b, false);
}
[[gnu::always_inline]] inline void compare_unordered(Environment& env, Extended a, Extended b) {
  detail::compare_values(env, a, b, true);
}

// FXAM of a value: the class in C3/C2/C0 and the sign in C1; raises nothing.
[[gnu::always_inline]] inline void examine(Environment& env, Extended x) {
  using namespace detail;
  if (is_normal(x)) [[likely]] {
    set_condition(env, is_negative(x) ? flag::c2 | flag::c1 : flag::c2);
    return;
  }
  env.status = examine_special(env.status, x);
}

}  // namespace emu
