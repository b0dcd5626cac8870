// The steps of cpu/x86_64/processor_steps.h in portable C++, for processors without those
// instructions.
#pragma once

#include <cstdint>

namespace emu::detail {

[[gnu::always_inline]] inline unsigned __int128 add_wide(unsigned __int128 a, unsigned __int128 b) {
  return a + b;
}

// The low 64 bits of (high:low) >> count, for 0 < count < 64.
[[gnu::always_inline]] inline std::uint64_t funnel_shift_right(std::uint64_t high,
                                                               std::uint64_t low, int count) {
  return (high << (64 - count)) | (low >> count);
}

// (high:low) / divisor with high < divisor: the quotient fits in 64 bits.
struct QuotientRemainder {
  std::uint64_t quotient = 0;
  std::uint64_t remainder = 0;
};
inline QuotientRemainder divide_128_by_64(std::uint64_t high, std::uint64_t low,
                                          std::uint64_t divisor) {
  const auto dividend = (static_cast<unsigned __int128>(high) << 64) | low;
  return {static_cast<std::uint64_t>(dividend / divisor),
          static_cast<std::uint64_t>(dividend % divisor)};
}

// The square root of a positive double.
[[gnu::always_inline]] inline double square_root_of_positive(double v) {
  return __builtin_sqrt(v);
}

}  // namespace emu::detail
