#pragma once
// How the floating-point support reports a failure: by run-time error number, through a function
// that the run time implements, so that the support depends on nothing of the run time above it.

#include <cstdint>

namespace rt::fp {

// Reports the run-time error and ends the program. The fault address is taken as run_error takes
// it: 0, or an address outside the main module, stands for the innermost call made from it.
[[noreturn]] void report_run_time_error(std::uint16_t error_number, std::uintptr_t fault_address);

}  // namespace rt::fp
