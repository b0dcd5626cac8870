// KOLVEX's port, floating-point part: the BIOS equipment bit, and the coprocessor's error interrupt
// (the NMI, vector 2), which records an error for delivery at the next standalone wait.
#include "platform/dos/interrupts.h"
#include "platform/dos/video.h"
#include "runtime/port.h"

namespace rt::port {

bool coprocessor_present() { return dos::equipment_list() & 0x0002; }

bool fpu_errors_wait_for_standalone_wait() { return true; }

namespace {
fp::CoprocessorErrorHandler installed_handler = nullptr;

host::FaultAction on_nmi(const host::FpuFault& error) {
  const fp::FpuFault fault{error.status, error.control, error.opcode, error.address};
  return installed_handler(fault) == fp::FaultAction::divert ? host::FaultAction::divert
                                                             : host::FaultAction::resume;
}
}  // namespace

void install_fpu_error_handler(fp::CoprocessorErrorHandler handler, void (*divert_to)()) {
  installed_handler = handler;
  dos::set_coprocessor_error_vector(on_nmi, divert_to);
}

void remove_fpu_error_handler() {
  dos::restore_coprocessor_error_vector();
  installed_handler = nullptr;
}

}  // namespace rt::port
