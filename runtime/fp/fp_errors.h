#pragma once
// How the floating-point support reports a failure: by run-time error number, through a function
// that the run time implements, so that the support depends on nothing of the run time above it.

#include <cstdint>

// The run-time error numbers the floating-point support raises; the others are named with the
// message table (runtime/message_table.h).
namespace rt::error {
inline constexpr std::uint16_t illegal_function_call = 5;
inline constexpr std::uint16_t overflow = 6;
inline constexpr std::uint16_t division_by_zero = 11;
}  // namespace rt::error

namespace rt::fp {

// Reports the run-time error and ends the program. The fault address is taken as run_error takes
// it: 0, or an address outside the main module, stands for the innermost call made from it.
[[noreturn]] void report_run_time_error(std::uint16_t error_number, std::uintptr_t fault_address);

}  // namespace rt::fp
