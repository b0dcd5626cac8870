#pragma once
// Processor traps delivered to the program: the x87's unmasked exceptions and the integer divide
// error, both arriving as SIGFPE. The host reports a trap to the registered handler from inside the
// signal handler; the handler may let the faulting instruction run again (with the x87's exception
// flags cleared) or divert the thread to a routine that never returns. The diverted routine runs as
// if the faulting instruction had called it: the stack can be walked from it into the interrupted
// code's callers. A SIGFPE that no trap raised (sent from outside) is not a trap: it gets what
// SIGFPE did before the traps were installed. On x86-64 (fault_traps_x86_64.cpp); elsewhere no
// processor trap arrives and the calls install nothing (fault_traps_generic.cpp).

#include <cstdint>

namespace host {

struct FpuFault {
  std::uint16_t status = 0;   // x87 status word at the fault
  std::uint16_t control = 0;  // x87 control word at the fault
  std::uint16_t opcode = 0;   // last x87 opcode (11 bits), tells which instruction raised it
  std::uintptr_t address = 0; // the instruction at which the fault was taken
};

enum class FaultAction { resume, divert };

// Runs in signal context: only async-signal-safe work.
using FpuFaultHandler = FaultAction (*)(const FpuFault&);
using DivertTarget = void (*)();

// Installs the handlers (either may be null to leave that trap at its default).
void set_fpu_fault_handler(FpuFaultHandler handler, DivertTarget divert_to);
// The integer divide error always diverts; `address` receives the faulting instruction.
void set_integer_divide_handler(DivertTarget divert_to, std::uintptr_t* address);
// Puts SIGFPE back as it was.
void clear_fault_handlers();

}  // namespace host
