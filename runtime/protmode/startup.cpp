// ZANDRY's start-up sequence and the termination steps that are its own.
#include "platform/os2/doscalls.h"
#include "platform/os2/kbdcalls.h"
#include "platform/os2/machine.h"
#include "platform/os2/viocalls.h"
#include "runtime/console.h"
#include "runtime/console_operations.h"
#include "runtime/fp/fp_support.h"
#include "runtime/keyboard.h"
#include "runtime/module.h"
#include "runtime/platform.h"
#include "runtime/termination.h"
#include "runtime/termination_steps.h"

namespace rt {

void program_start(const ModuleDescriptor& main_module) {
  os2::power_on();
  run_state = RunState{};
  run_state.main_module = &main_module;
  console = ConsoleState{};
  keyboard_flags = KeyboardFlags{};

  main_module.zero_variables();
  fp::fp_reset();
  fp::fp_init(os2::environment());
  fp::fp_set_error_handler(fp::fp_error_handler);

  os2::ModeInfo mode;
  keyboard_flags.detached = os2::VioGetMode(&mode, 0) == os2::ERROR_VIO_DETACHED;
  if (!keyboard_flags.detached) {
    keyboard_setup_type();
    console_init();
  }
  detect_redirection();
  keyboard_setup();

  main_module.zero_variables();
  fp::fp_reset();
  keyboard_setup_break();
  main_module.entry();
  program_end();
}

namespace platform {

void before_fatal_report() {}

bool exit_prompt_applies() {
  return !console.stdout_redirected &&
         (!keyboard_flags.stdin_redirected || keyboard_flags.detached);
}

void exit_prompt_wait() {
  os2::DosSleep(500);
  os2::KbdFlushBuffer(0);
  os2::KeyData key;
  os2::KbdCharIn(&key, os2::IO_WAIT, 0);
}

void after_exit_prompt() {}

void restore_handlers() {}

}  // namespace platform
}  // namespace rt
