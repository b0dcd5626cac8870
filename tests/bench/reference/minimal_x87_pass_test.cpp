// The minimal x87 sequence that the programs' passes are measured against must store what the
// driver's pass stores, for every count the pass can reach; otherwise the ratio against it means
// nothing.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "bench/reference/minimal_x87_pass.h"
#include "driver/counting_pass.h"
#include "runtime/fp/fp_support.h"
#include "runtime/fp/hardware_fpu.h"

namespace {

TEST(MinimalX87, StoresPassResults) {
  const std::uint16_t control = rt::fp::run_time_control_word;
  asm volatile("fninit\n\tfldcw %0" : : "m"(control));
  float pass_counts = 0.0f;
  float minimal_counts = 0.0f;
  volatile float pass_work = 0.0f;
  volatile float minimal_work = 0.0f;
  std::uint32_t mismatches = 0;
  float first_mismatch = 0.0f;
  // 2^24 + 1 passes: the count climbs to its ceiling, where the increment stops changing it.
  for (std::uint32_t pass = 0; pass <= (1u << 24); ++pass) {
    driver::counting_pass<rt::fp::HardwareFpu>(pass_counts, pass_work);
    reference::minimal_x87_pass(minimal_counts, minimal_work);
    const float p = pass_work;
    const float m = minimal_work;
    if (std::bit_cast<std::uint32_t>(p) != std::bit_cast<std::uint32_t>(m) ||
        pass_counts != minimal_counts) {
      if (mismatches++ == 0) first_mismatch = pass_counts;
    }
  }
  EXPECT_EQ(mismatches, 0u) << "first at count " << first_mismatch;
  EXPECT_EQ(pass_counts, 16777216.0f);
}

}  // namespace
