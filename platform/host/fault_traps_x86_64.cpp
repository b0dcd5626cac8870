#include "platform/host/fault_traps.h"
#include "platform/host/x87_words.h"

#include <pthread.h>
#include <signal.h>
#include <ucontext.h>

// Where a diverted thread starts, with the interrupted instruction's address in rdx, the
// interrupted stack pointer in rsi and the routine to run in rdi. It keeps the two on its stack,
// on a 16-byte boundary, and calls the routine, which never returns. Its unwind information names
// the interrupted code as its caller: the canonical frame address is the interrupted stack pointer
// (read from [rsp + 8]), the return address the interrupted instruction (read from [rsp]), taken as
// exact since this is a signal frame. So the stack can be walked from the routine on into the
// interrupted code's frames. Nothing unwinds from the first four instructions, before the rules
// hold.
asm(R"(
  .pushsection .text
  .p2align 4
  .globl host_divert_trampoline
  .hidden host_divert_trampoline
  .type host_divert_trampoline, @function
host_divert_trampoline:
  .cfi_startproc
  .cfi_signal_frame
  andq $-16, %rsp
  subq $16, %rsp
  movq %rdx, 0(%rsp)
  movq %rsi, 8(%rsp)
  .cfi_escape 0x0f, 0x03, 0x77, 0x08, 0x06
  .cfi_escape 0x10, 0x10, 0x02, 0x77, 0x00
  call *%rdi
  ud2
  .cfi_endproc
  .size host_divert_trampoline, . - host_divert_trampoline
  .popsection
)");

extern "C" void host_divert_trampoline();

namespace host {
namespace {

FpuFaultHandler fpu_handler = nullptr;
DivertTarget fpu_divert = nullptr;
DivertTarget divide_divert = nullptr;
std::uintptr_t* divide_address = nullptr;
bool installed = false;
struct sigaction previous_action {};

// Makes the interrupted thread continue in `target`, through the trampoline, below the interrupted
// code's red zone (the walk may read what that code keeps there). The interrupted values go in
// scratch registers, not on the stack: the signal's own frame lies just below the red zone until
// the handler returns.
void divert(ucontext_t* context, DivertTarget target) {
  greg_t* registers = context->uc_mcontext.gregs;
  constexpr greg_t red_zone = 128;
  registers[REG_RDX] = registers[REG_RIP];
  registers[REG_RSI] = registers[REG_RSP];
  registers[REG_RDI] = static_cast<greg_t>(reinterpret_cast<std::uintptr_t>(target));
  registers[REG_RSP] -= red_zone;
  registers[REG_RIP] =
      static_cast<greg_t>(reinterpret_cast<std::uintptr_t>(host_divert_trampoline));
}

// Not a trap: what SIGFPE did before the traps were installed (the host's handler that restores
// the terminal and ends the process, or the default action).
void pass_on(int signal_number, siginfo_t* info, void* raw_context) {
  if (previous_action.sa_handler == SIG_IGN) return;
  if (previous_action.sa_handler == SIG_DFL) {
    sigaction(signal_number, &previous_action, nullptr);
    raise(signal_number);
    return;
  }
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, &previous_action.sa_mask, &mask);
  if ((previous_action.sa_flags & SA_SIGINFO) != 0) {
    previous_action.sa_sigaction(signal_number, info, raw_context);
  } else {
    previous_action.sa_handler(signal_number);
  }
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
}

// True for the codes the processor gives its own traps: the integer divide error and the x87's
// exceptions. A SIGFPE sent by kill, sigqueue or another process carries a code of its own
// (SI_USER, SI_QUEUE ...) and no trap behind it.
bool raised_by_processor(const siginfo_t& info) {
  switch (info.si_code) {
    case FPE_INTDIV:
    case FPE_FLTDIV:
    case FPE_FLTOVF:
    case FPE_FLTUND:
    case FPE_FLTRES:
    case FPE_FLTINV:
    case FPE_FLTSUB:
      return true;
    default:
      return false;
  }
}

void on_sigfpe(int signal_number, siginfo_t* info, void* raw_context) {
  auto* context = static_cast<ucontext_t*>(raw_context);
  if (!raised_by_processor(*info)) {
    pass_on(signal_number, info, raw_context);
    return;
  }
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
    fpu->swd &= static_cast<unsigned short>(~x87_words::status::cleared_by_fnclex);
    if (fpu_handler(fault) == FaultAction::divert) divert(context, fpu_divert);
    return;
  }
  // A trap with no handler for it.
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
