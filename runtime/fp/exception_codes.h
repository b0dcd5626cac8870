#pragma once
// The floating-point exceptions as the run time reports them: the exception codes, the choice of
// one code from the x87's state or the emulator's flags, its run-time error, and the one way a code
// is raised (fp_error_handler). Both paths and the coprocessor's error handler raise through here.

#include <atomic>
#include <cstdint>

namespace rt::fp {

// Exception codes handed to the error handler.
enum ExceptionCode : std::uint8_t {
  invalid_operation = 0x81,
  denormal_operand = 0x82,
  zero_divide = 0x83,
  overflow = 0x84,
  underflow = 0x85,
  precision = 0x86,
  other_condition = 0x87,
  square_root_of_negative = 0x88,
  further_condition = 0x89,
  stack_full = 0x8A,
  stack_empty = 0x8B,
};

// Maps an exception code to its run-time error and reports it; never returns.
[[noreturn]] void fp_error_handler(std::uint8_t code, std::uintptr_t fault_address);
// The run-time error number for an exception code.
std::uint16_t error_number_for(std::uint8_t code);

// The code to report for the x87 state at a fault, or 0 when nothing is to be reported: picks by the
// priority order among the flags the control word leaves unmasked.
std::uint8_t code_for_fault(std::uint16_t status, std::uint16_t control, std::uint16_t opcode);
// The same choice for the emulator, which has no stack faults and drops no load's invalid operation.
std::uint8_t code_for_flags(std::uint16_t status, std::uint16_t control, bool square_root);

// A code recorded by the coprocessor's error handler, delivered at the next standalone wait (KOLVEX).
// The fault address reported is the wait's place in the caller.
extern std::atomic<std::uint8_t> pending_code;
[[noreturn]] void deliver_pending_code();

}  // namespace rt::fp
