#pragma once
// The shortest x87 sequence that stores the counting pass's results: the increment and its store,
// y*log2 b, 2^x, the square root, the product and its store. For the pass's operands x = y*log2 b
// lies in [0, 0.24], so n = 0 and f = x: the split (FRNDINT, FSUB) and the scale (FSCALE) change
// nothing and are left out. No examination of the operands, no guard, no wait: the limit the
// programs' passes are measured against, valid for the pass's operands only. Run it under the run
// time's control word 0x1332.

#include "driver/counting_pass.h"

namespace reference {

inline void minimal_x87_pass(float& counts, volatile float& work_value) {
  asm volatile(
      "flds %[counts]\n\t"
      "fadds %[one]\n\t"
      "fstps %[counts]\n\t"
      "flds %[hundredth]\n\t"
      "flds %[counts]\n\t"
      "fyl2x\n\t"
      "f2xm1\n\t"
      "fld1\n\t"
      "faddp\n\t"
      "flds %[counts]\n\t"
      "fsqrt\n\t"
      "fmulp\n\t"
      "fstps %[work]"
      : [counts] "+m"(counts), [work] "=m"(work_value)
      : [one] "m"(driver::pass_one), [hundredth] "m"(driver::pass_hundredth)
      : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}

}  // namespace reference
