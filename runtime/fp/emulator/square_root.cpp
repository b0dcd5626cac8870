// FSQRT: the exact settling of a root near a rounding boundary, and the cold path.
#include "runtime/fp/emulator/square_root.h"

namespace emu::detail {

[[gnu::noinline]] ExactRoot exact_root(u128 radicand, std::uint64_t estimate) {
  std::uint64_t root = estimate;
  u128 square = static_cast<u128>(root) * root;
  while (square > radicand) {
    --root;
    square = static_cast<u128>(root) * root;
  }
  u128 remainder = radicand - square;
  while (remainder > 2 * static_cast<u128>(root)) {
    remainder -= 2 * static_cast<u128>(root) + 1;
    ++root;
  }
  return {root, (static_cast<std::uint64_t>(remainder > root) << 63) |
                    static_cast<std::uint64_t>(remainder != 0)};
}

[[gnu::cold, gnu::noinline]] Special square_root_special(std::uint16_t control,
                                                         std::uint16_t status, Extended x) {
  return on_words(control, status, [&](Environment& env) -> Extended {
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
  });
}

}  // namespace emu::detail
