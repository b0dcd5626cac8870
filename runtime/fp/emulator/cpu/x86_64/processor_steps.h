// The emulator's steps that x86-64 does in one instruction. Its twin for other processors is
// cpu/generic/processor_steps.h; CMake puts the folder of the processor built for on the include
// path.
#pragma once

#include <cstdint>

namespace emu::detail {

// (high:low) / divisor with high < divisor, by the processor's 128-by-64 division.
struct QuotientRemainder {
  std::uint64_t quotient = 0;
  std::uint64_t remainder = 0;
};
inline QuotientRemainder divide_128_by_64(std::uint64_t high, std::uint64_t low,
                                          std::uint64_t divisor) {
  QuotientRemainder r;
  asm("divq %[d]" : "=a"(r.quotient), "=d"(r.remainder) : [d] "r"(divisor), "a"(low), "d"(high));
  return r;
}

}  // namespace emu::detail
