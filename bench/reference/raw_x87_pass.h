#pragma once
// The counting pass's x87 instructions with nothing around them: the increment, pow's main path
// (the control word read, its two examinations, the guard comparisons, y*log2 b, the split into n
// and f, 2^f, the test of n), the square root, the product and the wait. No poll, no branch: the
// floor that the programs' pass on the coprocessor is measured against. Run it under the run
// time's control word 0x1332.

#include <cstdint>

#include "driver/counting_pass.h"

namespace reference {

inline void raw_x87_pass(float& counts, volatile float& work_value) {
  static const float product_safe = 0x1p127f;
  static const float scale_safe = 16000.0f;
  std::uint16_t control;
  std::uint16_t status;
  asm volatile(
      "flds %[counts]\n\t"
      "flds %[one]\n\t"
      "faddp\n\t"
      "fstps %[counts]\n\t"
      "flds %[hundredth]\n\t"
      "flds %[counts]\n\t"
      "fnstcw %[control]\n\t"
      "fxch\n\t"
      "fxam\n\t"
      "fnstsw %%ax\n\t"
      "fxch\n\t"
      "fxam\n\t"
      "fnstsw %%ax\n\t"
      "fld %%st(1)\n\t"
      "fabs\n\t"
      "flds %[product_safe]\n\t"
      "fcomip %%st(1), %%st\n\t"
      "fstp %%st(0)\n\t"
      "fyl2x\n\t"
      "fld %%st(0)\n\t"
      "fabs\n\t"
      "flds %[scale_safe]\n\t"
      "fcomip %%st(1), %%st\n\t"
      "fstp %%st(0)\n\t"
      "fld %%st(0)\n\t"
      "frndint\n\t"
      "fxch\n\t"
      "fsub %%st(1), %%st\n\t"
      "fldz\n\t"
      "fcomip %%st(1), %%st\n\t"
      "fabs\n\t"
      "f2xm1\n\t"
      "fld1\n\t"
      "faddp\n\t"
      "fldz\n\t"
      "fcomip %%st(2), %%st\n\t"
      "fxch\n\t"
      "fstp %%st(0)\n\t"
      "fnstsw %%ax\n\t"
      "flds %[counts]\n\t"
      "fsqrt\n\t"
      "fmulp\n\t"
      "fstps %[work]\n\t"
      "fwait"
      : [counts] "+m"(counts), [work] "=m"(work_value), [control] "=m"(control), "=a"(status)
      : [one] "m"(driver::pass_one), [hundredth] "m"(driver::pass_hundredth),
        [product_safe] "m"(product_safe), [scale_safe] "m"(scale_safe)
      : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)", "cc");
  asm volatile("" : : "r"(status));
}

}  // namespace reference
