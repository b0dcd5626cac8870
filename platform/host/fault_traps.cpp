#include "platform/host/fault_traps.h"

#include <signal.h>
#include <ucontext.h>

#include <cstring>

namespace host {
namespace {

FpuFaultHandler fpu_handler = nullptr;
DivertTarget fpu_divert = nullptr;
DivertTarget divide_divert = nullptr;
std::uintptr_t* divide_address = nullptr;
bool installed = false;
struct sigaction previous_action {};

// Makes the interrupted thread continue in `target` as if the faulting instruction had called it,
// on a fresh, aligned part of its stack below the red zone.
void divert(ucontext_t* context, DivertTarget target) {
  greg_t* registers = context->uc_mcontext.gregs;
  std::uintptr_t stack = static_cast<std::uintptr_t>(registers[REG_RSP]) - 256;
  stack &= ~static_cast<std::uintptr_t>(15);
  stack -= 8;
  const std::uintptr_t return_address = static_cast<std::uintptr_t>(registers[REG_RIP]);
  std::memcpy(reinterpret_cast<void*>(stack), &return_address, sizeof return_address);
  registers[REG_RSP] = static_cast<greg_t>(stack);
  registers[REG_RIP] = static_cast<greg_t>(reinterpret_cast<std::uintptr_t>(target));
}

void on_sigfpe(int signal_number, siginfo_t* info, void* raw_context) {
  auto* context = static_cast<ucontext_t*>(raw_context);
  if (info->si_code == FPE_INTDIV && divide_divert != nullptr) {
    if (divide_address != nullptr) {
      *divide_address = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
    }
    divert(context, divide_divert);
    return;
  }
  fpregset_t fpu = context->uc_mcontext.fpregs;
  if (fpu_handler != nullptr && fpu != nullptr && info->si_code != FPE_INTDIV) {
    const FpuFault fault{fpu->swd, fpu->cwd, fpu->fop,
                         static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RIP])};
    // The exception flags, the summary bit and busy are cleared, so that the instruction at which
    // the fault was taken runs normally when the thread resumes.
    fpu->swd &= static_cast<unsigned short>(~0x80FFu);
    if (fpu_handler(fault) == FaultAction::divert) divert(context, fpu_divert);
    return;
  }
  // Not ours: the default action.
  sigaction(signal_number, &previous_action, nullptr);
  raise(signal_number);
}

void install() {
  if (installed) return;
  struct sigaction action {};
  action.sa_sigaction = on_sigfpe;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, &previous_action);
  installed = true;
}

void uninstall_if_unused() {
  if (!installed || fpu_handler != nullptr || divide_divert != nullptr) return;
  sigaction(SIGFPE, &previous_action, nullptr);
  installed = false;
}

}  // namespace

void set_fpu_fault_handler(FpuFaultHandler handler, DivertTarget divert_to) {
  fpu_handler = handler;
  fpu_divert = divert_to;
  if (handler != nullptr) install();
  uninstall_if_unused();
}

void set_integer_divide_handler(DivertTarget divert_to, std::uintptr_t* address) {
  divide_divert = divert_to;
  divide_address = address;
  if (divert_to != nullptr) install();
  uninstall_if_unused();
}

void clear_fault_handlers() {
  fpu_handler = nullptr;
  fpu_divert = nullptr;
  divide_divert = nullptr;
  divide_address = nullptr;
  uninstall_if_unused();
}

}  // namespace host
