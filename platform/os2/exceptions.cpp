#include "platform/host/fault_traps.h"
#include "platform/os2/doscalls.h"

namespace os2 {
namespace {

ExceptionHandler coprocessor_handler = nullptr;
ExceptionHandler divide_handler = nullptr;
ExceptionHandler overflow_handler = nullptr;
void (*divide_divert)() = nullptr;
std::uintptr_t divide_address = 0;

// The thread, diverted from the faulting division, runs the handler and then its target.
void on_divide_error() {
  ExceptionContext context;
  context.address = divide_address;
  divide_handler(context);
  if (divide_divert != nullptr) divide_divert();
}

host::FaultAction on_fpu_fault(const host::FpuFault& fault) {
  if (coprocessor_handler == nullptr) return host::FaultAction::resume;
  return coprocessor_handler(fault);
}

}  // namespace

std::uint16_t DosSetVec(std::uint16_t vector, ExceptionHandler handler, void (*divert_to)()) {
  if (vector == VECTOR_DIVIDE_ERROR) {
    divide_handler = handler;
    divide_divert = divert_to;
    host::set_integer_divide_handler(handler != nullptr ? on_divide_error : nullptr,
                                     handler != nullptr ? &divide_address : nullptr);
    return NO_ERROR;
  }
  if (vector == VECTOR_OVERFLOW) {
    overflow_handler = handler;
    return NO_ERROR;
  }
  if (vector != VECTOR_COPROCESSOR_ERROR) return ERROR_INVALID_VECTOR;
  coprocessor_handler = handler;
  if (handler != nullptr) {
    host::set_fpu_fault_handler(on_fpu_fault, divert_to);
  } else {
    host::set_fpu_fault_handler(nullptr, nullptr);
  }
  return NO_ERROR;
}

}  // namespace os2
