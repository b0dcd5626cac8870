// KOLVEX's start-up sequence and the termination steps that are its own.
#include "platform/dos/bios.h"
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

struct StartupRecord {
  bool break_state_saved = false;
  std::uint8_t saved_break_state = 0;
};
StartupRecord record;

void keyboard_setup() {
  // Model bytes FDh and FFh (PCjr, PC) have no enhanced keyboard flag.
  const std::uint8_t model = dos::machine().model_byte;
  keyboard_flags.enhanced_keyboard =
      (model == 0xFE || model <= 0xFC) && (dos::memory().bios_data[dos::kKeyboardFlags3] & 0x10);
  keyboard_flags.stdin_redirected = platform::handle_redirected(0);
  record.saved_break_state = dos::get_break_state();
  record.break_state_saved = true;
  dos::set_break_state(0);
}

}  // namespace

void program_start(const ModuleDescriptor& main_module) {
  dos::power_on();
  record = StartupRecord{};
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

void keyboard_restore() {
  if (record.break_state_saved) dos::set_break_state(record.saved_break_state);
}

void restore_handlers() {}

}  // namespace platform
}  // namespace rt
