#pragma once
// pow's steps for the counting pass and nothing else: the increment and its store, y*log2 b, the
// split of x into n and f, 2^f, the scale by 2^n, the square root, the product and its store. No
// examination of the operands, no guard, no wait: the limit the programs' passes are measured
// against. It gives the pass's results for the pass's operands only (there f >= 0 and n = 0, so
// that the programs' pass leaves out the split and the scale). Run it under the run time's control
// word 0x1332.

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
      "fld %%st(0)\n\t"
      "frndint\n\t"
      "fxch\n\t"
      "fsub %%st(1), %%st\n\t"
      "f2xm1\n\t"
      "fld1\n\t"
      "faddp\n\t"
      "fscale\n\t"
      "fstp %%st(1)\n\t"
      "flds %[counts]\n\t"
      "fsqrt\n\t"
      "fmulp\n\t"
      "fstps %[work]"
      : [counts] "+m"(counts), [work] "=m"(work_value)
      : [one] "m"(driver::pass_one), [hundredth] "m"(driver::pass_hundredth)
      : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}

}  // namespace reference
