// The traps on a processor without an x87 whose integer division by zero gives a result instead of
// trapping (aarch64): no processor trap ever reaches the program, so nothing is installed and
// SIGFPE keeps what it had.
#include "platform/host/fault_traps.h"

namespace host {

void set_fpu_fault_handler(FpuFaultHandler, DivertTarget) {}

void set_integer_divide_handler(DivertTarget, std::uintptr_t*) {}

void clear_fault_handlers() {}

}  // namespace host
