#pragma once
// The start-up steps both builds' program_start share (runtime/port.h).

#include <cstddef>
#include <cstdint>

#include "runtime/main_module.h"

namespace rt {

// The run time's state as at load: the run state (the main module recorded in it), the console and
// the keyboard flags.
void reset_run_time_state(const ModuleDescriptor& main_module);
// The modules' flags ORed: 0x0004 with 0x0008 is a conflict that ends the start-up with error
// 0x9801.
void check_module_flags(std::uint16_t ored_flags);
// Enters the main module when the stack (stack_free bytes left) holds its frame and 10 bytes more,
// else error 0x9007; marks its frame as the current one, runs it, and ends the program.
[[noreturn]] void enter_main_module(const ModuleDescriptor& main_module, std::size_t stack_free);

}  // namespace rt
