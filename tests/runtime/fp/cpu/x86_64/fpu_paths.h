// The arithmetic paths that the floating-point tests run on x86-64: the coprocessor's and the
// emulator's; and the processor's call instruction. Its twin for other processors is
// cpu/generic/fpu_paths.h; CMake puts the folder of the processor built for on the include path.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "runtime/fp/emulated_fpu.h"
#include "runtime/fp/fp_support.h"
#include "runtime/fp/hardware_fpu.h"
#include "runtime/main_module.h"

namespace fp_test {

// For typed tests.
using FpuPaths = ::testing::Types<rt::fp::HardwareFpu, rt::fp::EmulatedFpu>;

// Calls f.template operator()<Fpu>(coprocessor) for each path, the coprocessor's first.
template <class F>
void for_each_path(F f) {
  f.template operator()<rt::fp::HardwareFpu>(true);
  f.template operator()<rt::fp::EmulatedFpu>(false);
}

// Calls f.template operator()<Fpu>() for the path that fp_init chose, inlined into the caller.
template <class F>
[[gnu::always_inline]] inline void on_chosen_path(F f) {
  if (rt::fp::coprocessor_in_use()) {
    f.template operator()<rt::fp::HardwareFpu>();
  } else {
    f.template operator()<rt::fp::EmulatedFpu>();
  }
}

// Whether the instruction that ends at `address` is a direct call (E8 and a 32-bit displacement)
// of `callee`: `address` is then the return address of that call.
inline bool follows_call_of(std::uintptr_t address, std::uintptr_t callee) {
  if (!rt::in_main_module(address - 5)) return false;
  const auto* end = reinterpret_cast<const unsigned char*>(address);
  std::int32_t displacement = 0;
  std::memcpy(&displacement, end - 4, sizeof displacement);
  return end[-5] == 0xE8 && address + displacement == callee;
}

}  // namespace fp_test
