// ZANDRY's port, floating-point part: DosDevConfig's item 3, and the coprocessor error (vector 16)
// delivered at once.
#include "platform/os2/doscalls.h"
#include "runtime/port.h"

namespace rt::port {

bool coprocessor_present() {
  std::uint8_t present = 0;
  os2::DosDevConfig(&present, os2::DEVCONFIG_COPROCESSOR, 0);
  return present != 0;
}

bool fpu_errors_wait_for_standalone_wait() { return false; }

namespace {
fp::CoprocessorErrorHandler installed_handler = nullptr;

host::FaultAction on_coprocessor_error(const host::FpuFault& context) {
  const fp::FpuFault fault{context.status, context.control, context.opcode, context.address};
  return installed_handler(fault) == fp::FaultAction::divert ? host::FaultAction::divert
                                                             : host::FaultAction::resume;
}
}  // namespace

void install_fpu_error_handler(fp::CoprocessorErrorHandler handler, void (*divert_to)()) {
  installed_handler = handler;
  os2::DosSetVec(os2::VECTOR_COPROCESSOR_ERROR, on_coprocessor_error, divert_to);
}

void remove_fpu_error_handler() {
  os2::DosSetVec(os2::VECTOR_COPROCESSOR_ERROR, nullptr, nullptr);
  installed_handler = nullptr;
}

}  // namespace rt::port
