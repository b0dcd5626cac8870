#include "platform/dos/interrupts.h"

#include "platform/host/fault_traps.h"

namespace dos {
namespace {

NmiHandler nmi_handler = nullptr;
void (*divide_handler)(std::uintptr_t) = nullptr;
std::uintptr_t divide_address = 0;

host::FaultAction on_fpu_fault(const host::FpuFault& fault) {
  // Without the coprocessor's error-summary bit the interrupt is not its error: it goes to what the
  // vector held before, which here is the BIOS's return.
  constexpr std::uint16_t kErrorSummary = 0x0080;
  if (nmi_handler == nullptr || !(fault.status & kErrorSummary)) return host::FaultAction::resume;
  const CoprocessorError error{fault.status, fault.control, fault.opcode, fault.address};
  return nmi_handler(error) == NmiAction::divert ? host::FaultAction::divert
                                                 : host::FaultAction::resume;
}

void on_divide_error() { divide_handler(divide_address); }

}  // namespace

void set_coprocessor_error_vector(NmiHandler handler, void (*divert_to)()) {
  nmi_handler = handler;
  host::set_fpu_fault_handler(on_fpu_fault, divert_to);
}

void restore_coprocessor_error_vector() {
  nmi_handler = nullptr;
  host::set_fpu_fault_handler(nullptr, nullptr);
}

void set_divide_error_vector(void (*handler)(std::uintptr_t address)) {
  divide_handler = handler;
  host::set_integer_divide_handler(on_divide_error, &divide_address);
}

void restore_divide_error_vector() {
  divide_handler = nullptr;
  host::set_integer_divide_handler(nullptr, nullptr);
}

}  // namespace dos
