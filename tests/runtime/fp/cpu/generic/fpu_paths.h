// The arithmetic path that the floating-point tests run on a processor without an x87 (aarch64,
// say): the emulator's; and the processor's call instruction. The twin of cpu/x86_64/fpu_paths.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "runtime/fp/emulated_fpu.h"
#include "runtime/main_module.h"

namespace fp_test {

using FpuPaths = ::testing::Types<rt::fp::EmulatedFpu>;

template <class F>
void for_each_path(F f) {
  f.template operator()<rt::fp::EmulatedFpu>(false);
}

template <class F>
[[gnu::always_inline]] inline void on_chosen_path(F f) {
  f.template operator()<rt::fp::EmulatedFpu>();
}

// Whether the instruction that ends at `address` is a BL of `callee` (aarch64's call, the one other
// processor built for; its low 26 bits the signed distance in instructions): `address` is then
// the return address of that call.
inline bool follows_call_of(std::uintptr_t address, std::uintptr_t callee) {
  if (!rt::in_main_module(address - 4)) return false;
  std::uint32_t instruction = 0;
  std::memcpy(&instruction, reinterpret_cast<const void*>(address - 4), sizeof instruction);
  if ((instruction & 0xFC000000u) != 0x94000000u) return false;
  const auto words = static_cast<std::int32_t>(instruction << 6) >> 6;
  return address - 4 + static_cast<std::uintptr_t>(static_cast<std::intptr_t>(words) * 4) == callee;
}

}  // namespace fp_test
