// KOLVEX's start-up sequence and the termination steps that are its own.
#include "platform/dos/keyboard.h"
#include "platform/dos/video.h"
#include "platform/dos/dos.h"
#include "platform/dos/machine.h"
#include "runtime/console.h"
#include "runtime/console_operations.h"
#include "runtime/fp/fp_support.h"
#include "runtime/keyboard.h"
#include "runtime/module.h"
#include "runtime/platform.h"
#include "runtime/termination.h"
#include "runtime/termination_steps.h"

namespace rt {
namespace {

}  // namespace

void program_start(const ModuleDescriptor& main_module) {
  dos::power_on();
  run_state = RunState{};
  run_state.main_module = &main_module;
  console = ConsoleState{};
  keyboard_flags = KeyboardFlags{};

  const dos::Version version = dos::get_version();
  if (version.major < 2) dos::terminate(0);

  main_module.zero_variables();
  fp::fp_reset();
  fp::fp_init(dos::environment());
  fp::fp_set_error_handler(fp::fp_error_handler);

  if ((version.major << 8 | version.minor) < 0x020A) run_error(0x9800);
  console_init();
  detect_redirection();
  keyboard_setup();

  main_module.zero_variables();
  fp::fp_reset();
  main_module.entry();
  program_end();
}

namespace platform {

void before_fatal_report() {}

bool exit_prompt_applies() {
  return !keyboard_flags.stdin_redirected && !console.stdout_redirected;
}

void exit_prompt_wait() {
  // A counted pause of 200 x 1000 steps, then the typed-ahead keys are discarded and one key read.
  for (int outer = 0; outer < 200; ++outer) {
    for (int inner = 0; inner < 1000; ++inner) asm volatile("");
  }
  dos::flush_and_read_key();
}

void after_exit_prompt() {}

void restore_handlers() {}

}  // namespace platform
}  // namespace rt
