#include <atomic>

#include "runtime/fp/coprocessor.h"
#include "runtime/fp/exception_codes.h"
#include "runtime/port.h"

namespace rt::fp::coprocessor {
namespace {

// Where a fault diverted the program: the code and the faulting instruction.
std::atomic<std::uint8_t> fault_code{0};
std::atomic<std::uintptr_t> fault_address_value{0};

// Where a coprocessor error diverts the program, as if the faulting instruction had called it.
[[noreturn]] void divert_to_handler() {
  fp_error_handler(fault_code.load(), fault_address_value.load());
}

// Runs in signal context when the coprocessor signals an error.
FaultAction on_coprocessor_error(const FpuFault& fault) {
  const std::uint8_t code = code_for_fault(fault.status, fault.control, fault.opcode);
  if (code == 0) return FaultAction::resume;
  if (port::fpu_errors_wait_for_standalone_wait()) {
    std::uint8_t expected = 0;
    pending_code.compare_exchange_strong(expected, code);  // the first code wins
    return FaultAction::resume;
  }
  fault_code.store(code);
  fault_address_value.store(fault.address);
  return FaultAction::divert;
}

}  // namespace

void install() {
  port::install_fpu_error_handler(on_coprocessor_error, divert_to_handler);
}

void initialise(std::uint16_t control) {
  asm volatile("fninit\n\tfldcw %0" : : "m"(control));
}

void remove() {
  asm volatile("fninit");
  port::remove_fpu_error_handler();
}

}  // namespace rt::fp::coprocessor
