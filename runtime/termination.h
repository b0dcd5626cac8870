#pragma once
// The ways the program ends: the normal end, the fatal report of a run-time error, the core failure,
// and the termination sequence they share.

#include <cstdint>
#include <string_view>

#include "runtime/main_module.h"

namespace rt {

struct RunState {
  std::uint16_t error_code = 0;  // the code being reported, 0 when none
  bool terminating = false;
  bool main_frame_current = false;  // the driver has been entered
  std::uint16_t system_version = 0;  // as start-up found it: major in the high byte
  const ModuleDescriptor* main_module = nullptr;
};

extern RunState run_state;

// Reports the error (code: an error number 1-255 or a message identifier) and ends the program with
// status 0. The fault address is the place where the failure was detected; when it is 0 or outside
// the main module, the run time takes the return address of the innermost call made from the main
// module.
[[noreturn]] void run_error(std::uint16_t code, std::uintptr_t fault_address = 0);

// Reports core failure n (the low byte of a 0x9Ann message) and ends with status 255 through the
// termination sequence.
[[noreturn]] void core_error(std::uint8_t n);
// The core-failure report alone, for a failure before the run time is set up.
void write_core_failure(std::uint8_t n);

// The normal end: the termination sequence with status 0.
[[noreturn]] void program_end();
// The end of the main module's code: the no-resume error during the termination, else the normal
// end.
[[noreturn]] void module_end();

// The termination sequence shared by every end, with the exit status.
[[noreturn]] void terminate_program(int status);

// Writes a message text through the system's standard output, one character per call, keeping the
// console's cursor row in step with each line end.
void write_message(std::string_view text);

// The fault location as the report shows it: segment and offset. An address outside the main module
// (or 0) is replaced by the return address of the innermost call made from the main module.
struct FaultLocation {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};
FaultLocation locate_fault(std::uintptr_t fault_address);

}  // namespace rt
