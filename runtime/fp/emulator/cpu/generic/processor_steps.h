// The steps of cpu/x86_64/processor_steps.h in portable C++, for processors without those
// instructions.
#pragma once

#include <cstdint>

namespace emu::detail {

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

}  // namespace emu::detail
