// The emulator's steps that x86-64 does with instructions of its own. Their portable twins for
// other processors are in cpu/generic/processor_steps.h; CMake puts the folder of the processor
// built for on the include path.
#pragma once

#include <cstdint>

namespace emu::detail {

// a + b: the compilers add the halves with ADD and ADC and keep both in registers (the carry
// intrinsics made GCC store its results to the stack as well).
[[gnu::always_inline]] inline unsigned __int128 add_wide(unsigned __int128 a, unsigned __int128 b) {
  return a + b;
}

// The low 64 bits of (high:low) >> count, for 0 < count < 64: two shifts and an OR. Compilers
// fuse them into SHRD, which AMD's processors carry out in several micro-operations and with a
// longer latency; the empty asm hides the one shift from the other.
[[gnu::always_inline]] inline std::uint64_t funnel_shift_right(std::uint64_t high,
                                                               std::uint64_t low, int count) {
  std::uint64_t top = high << (64 - count);
  asm("" : "+r"(top));
  return top | (low >> count);
}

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

// The square root of a positive double: the instruction alone, with no error path.
[[gnu::always_inline]] inline double square_root_of_positive(double v) {
  double s = 0;
  asm("sqrtsd %1, %0" : "=x"(s) : "x"(v));
  return s;
}

}  // namespace emu::detail
