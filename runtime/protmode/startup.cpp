// ZANDRY's composition root: the one file of its port that calls both the run time and the OS/2
// stand-in. It runs the start-up sequence, telling the run time whether the process is detached
// and turning the processor's traps into its errors, and the termination steps that are ZANDRY's
// own. Every step that changes the system's handlers records it, so that termination undoes
// exactly the steps that ran.
#include "platform/host/host.h"
#include "platform/os2/doscalls.h"
#include "platform/os2/kbdcalls.h"
#include "platform/os2/machine.h"
#include "platform/os2/viocalls.h"
#include "runtime/console_state.h"
#include "runtime/fp/fp_support.h"
#include "runtime/keyboard.h"
#include "runtime/message_table.h"
#include "runtime/port.h"
#include "runtime/protmode/keyboard_steps.h"
#include "runtime/protmode/session.h"
#include "runtime/startup.h"
#include "runtime/termination.h"

namespace rt::port {
namespace {

// The data segment holds the data, then the stack up to stack_end.
constexpr std::size_t data_segment_bytes = 0x10000;
constexpr std::size_t stack_bytes = 0x0800;
constexpr std::size_t stack_end = 0x1C00;
constexpr std::size_t startup_stack_use = 0x0040;

struct HandlerRecord {
  bool divide_vector = false;    // vector 0 set (the early handler or the run time's)
  bool overflow_vector = false;  // vector 4 set
  bool hard_errors_off = false;  // DosError(0) made
};
HandlerRecord handlers;

// The code alias of the stack segment, taken just before fp_init and given back just after
// fp_terminate, for repeating a faulting instruction (which the run time never does).
std::uint16_t code_alias = 0;

// Where the trap was, recorded by the exception handler for the routine it diverts to.
std::uintptr_t trap_address = 0;

os2::ExceptionAction record_fault(const os2::ExceptionContext& context) {
  trap_address = context.address;
  return os2::ExceptionAction::divert;
}

[[noreturn]] void early_divide_error() { core_error(core_failure::integer_divide_by_zero); }
[[noreturn]] void divide_error() { run_error(error::division_by_zero, trap_address); }
[[noreturn]] void overflow_trap() {
  run_error(run_state.main_frame_current ? error::overflow : error::illegal_function_call,
            trap_address);
}

}  // namespace

void program_start(const ModuleDescriptor& main_module) {
  const bool keyboard_up = os2::power_on();
  reset_run_time_state(main_module);
  reset_session();
  handlers = HandlerRecord{};

  // The keyboard must have come up (a process short of memory cannot start the host's keyboard
  // source) and the data segment grows to 64 KB; without either nothing of the run time can be
  // set up.
  if (!keyboard_up ||
      (os2::system().data_segment_size != 0 && os2::DosReallocSeg(0, 0) != os2::NO_ERROR)) {
    write_core_failure(core_failure::no_space_for_environment);
    os2::DosExit(os2::EXIT_ALL_THREADS, 255);
  }

  main_module.zero_variables();
  fp::fp_reset();

  std::uint16_t version = 0;
  os2::DosGetVersion(&version);
  run_state.system_version = version;
  std::uint8_t machine_mode = 0;
  os2::DosGetMachineMode(&machine_mode);

  os2::DosSetVec(os2::VECTOR_DIVIDE_ERROR, record_fault, early_divide_error);
  handlers.divide_vector = true;
  // The alias's result is not looked at: without it nothing is repeated, and the run goes on.
  code_alias = 0;
  os2::DosCreateCSAlias(os2::system().stack_selector, &code_alias);
  fp::fp_init(host::environment());

  std::uint16_t global_info = 0;
  std::uint16_t local_info = 0;
  os2::DosGetInfoSeg(&global_info, &local_info);
  keyboard_flags.detached = query_detached();

  // First group of initialisers.
  const std::uint16_t ored_flags = main_module.flags;
  os2::DosError(0);
  handlers.hard_errors_off = true;
  os2::DosSetVec(os2::VECTOR_DIVIDE_ERROR, record_fault, divide_error);
  os2::DosSetVec(os2::VECTOR_OVERFLOW, record_fault, overflow_trap);
  handlers.overflow_vector = true;
  keyboard_setup_type();
  if (!keyboard_flags.detached) console_init();
  if (data_segment_bytes <= stack_end) run_error(error::out_of_memory_at_start);
  detect_redirection();
  keyboard_init();

  // Second group: the string storage needs no set-up (strings are kept by value).
  main_module.zero_variables();
  fp::fp_reset();

  check_module_flags(ored_flags);
  keyboard_setup_break();
  enter_main_module(main_module, stack_bytes - startup_stack_use);
}

void before_fatal_report() {
  if (!session_detached()) return;
  std::uint16_t wait_flags = 0;  // do not wait for the pop-up; opaque
  os2::VioPopUp(&wait_flags, 0);
}

void exit_prompt_wait() {
  os2::DosSleep(500);
  os2::KbdFlushBuffer(0);
  os2::KeyData key;
  os2::KbdCharIn(&key, os2::IO_WAIT, 0);
}

// Ends the pop-up whether or not one was opened; a failure is ignored.
void after_exit_prompt() { os2::VioEndPopUp(0); }

void restore_handlers() {
  if (handlers.hard_errors_off) os2::DosError(1);
  if (handlers.divide_vector) os2::DosSetVec(os2::VECTOR_DIVIDE_ERROR, nullptr, nullptr);
  if (handlers.overflow_vector) os2::DosSetVec(os2::VECTOR_OVERFLOW, nullptr, nullptr);
  handlers = HandlerRecord{};
}

void exit_process(int status) {
  if (code_alias != 0) os2::DosFreeSeg(code_alias);
  code_alias = 0;
  os2::DosExit(os2::EXIT_ALL_THREADS, static_cast<std::uint16_t>(status));
}

}  // namespace rt::port
