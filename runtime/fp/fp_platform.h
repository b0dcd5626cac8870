#pragma once
// What the floating-point support asks of its build's platform layer: whether a coprocessor is
// present, and taking over the trap by which it signals its errors.

#include <cstdint>

namespace rt::fp {

struct FpuFault {
  std::uint16_t status = 0;
  std::uint16_t control = 0;
  std::uint16_t opcode = 0;
  std::uintptr_t address = 0;
};
enum class FaultAction { resume, divert };
using CoprocessorErrorHandler = FaultAction (*)(const FpuFault&);

}  // namespace rt::fp

namespace rt::platform {

bool coprocessor_present();
// What the build sets up before the path is chosen, and takes down at fp_terminate (ZANDRY: the code
// alias of the stack segment).
void fp_platform_init();
void fp_platform_terminate();
// KOLVEX records a coprocessor error and delivers it at the next standalone wait; ZANDRY at once.
bool fpu_errors_wait_for_standalone_wait();
// The handler runs in signal context; `divert_to` is where a diverted program continues.
void install_fpu_error_handler(fp::CoprocessorErrorHandler handler, void (*divert_to)());
void remove_fpu_error_handler();

}  // namespace rt::platform
