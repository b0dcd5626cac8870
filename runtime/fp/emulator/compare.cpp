// FCOM, FUCOM and FXAM: the cold paths.
#include "runtime/fp/emulator/compare.h"

namespace emu::detail {
namespace {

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

}  // namespace

[[gnu::cold, gnu::noinline]] std::uint16_t compare_special(std::uint16_t status, Extended a,
                                                           Extended b, bool quiet_nans_allowed) {
  Environment env{0, status};
  const Class ca = classify(a);
  const Class cb = classify(b);
  if (ca == Class::unsupported || cb == Class::unsupported || is_nan(ca) || is_nan(cb)) {
    const bool signalling = ca == Class::signalling_nan || cb == Class::signalling_nan ||
                            ca == Class::unsupported || cb == Class::unsupported;
    if (signalling || !quiet_nans_allowed) env.status |= flag::invalid;
    set_condition(env, unordered);
    return env.status;
  }
  if (ca == Class::denormal || cb == Class::denormal) env.status |= flag::denormal;
  set_condition(env, order(a, b));
  return env.status;
}

[[gnu::cold, gnu::noinline]] std::uint16_t examine_special(std::uint16_t status, Extended x) {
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
  return static_cast<std::uint16_t>((status & ~flag::condition) | codes);
}

}  // namespace emu::detail
