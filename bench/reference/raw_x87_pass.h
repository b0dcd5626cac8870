#pragma once
// The counting pass's x87 instructions with nothing around them: the increment, pow's main path
// as the pass takes it (the control word read, y*log2 b, 2^x), the square root, the product and
// the wait. No poll, no branch, no integer test: the floor of the
// programs' own instruction sequence, which measures the loop's overhead around it. Run it under
// the run time's control word 0x1332.

#include <cstdint>

#include "driver/counting_pass.h"

namespace reference {

inline void raw_x87_pass(float& counts, volatile float& work_value) {
  std::uint16_t control;
  asm volatile(
      "flds %[counts]\n\t"
      "flds %[one]\n\t"
      "faddp\n\t"
      "fstps %[counts]\n\t"
      "flds %[hundredth]\n\t"
      "flds %[counts]\n\t"
      "fnstcw %[control]\n\t"
      "fyl2x\n\t"
      "f2xm1\n\t"
      "fld1\n\t"
      "faddp\n\t"
      "flds %[counts]\n\t"
      "fsqrt\n\t"
      "fmulp\n\t"
      "fstps %[work]\n\t"
      "fwait"
      : [counts] "+m"(counts), [work] "=m"(work_value), [control] "=m"(control)
      : [one] "m"(driver::pass_one), [hundredth] "m"(driver::pass_hundredth)
      : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}

}  // namespace reference
