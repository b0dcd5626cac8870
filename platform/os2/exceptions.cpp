#include "platform/host/fault_traps.h"
#include "platform/os2/doscalls.h"

namespace os2 {
namespace {

ExceptionHandler coprocessor_handler = nullptr;

host::FaultAction on_fpu_fault(const host::FpuFault& fault) {
  if (coprocessor_handler == nullptr) return host::FaultAction::resume;
  const ExceptionContext context{fault.status, fault.control, fault.opcode, fault.address};
  return coprocessor_handler(context) == ExceptionAction::divert ? host::FaultAction::divert
                                                                  : host::FaultAction::resume;
}

}  // namespace

std::uint16_t DosSetVec(std::uint16_t vector, ExceptionHandler handler, void (*divert_to)()) {
  if (vector != VECTOR_COPROCESSOR_ERROR) return 421;  // invalid vector for this stand-in
  coprocessor_handler = handler;
  if (handler != nullptr) {
    host::set_fpu_fault_handler(on_fpu_fault, divert_to);
  } else {
    host::set_fpu_fault_handler(nullptr, nullptr);
  }
  return NO_ERROR;
}

}  // namespace os2
