#include "runtime/startup.h"

#include "runtime/console_state.h"
#include "runtime/keyboard_flags.h"
#include "runtime/message_table.h"
#include "runtime/termination.h"

namespace rt {

void reset_run_time_state(const ModuleDescriptor& main_module) {
  run_state = RunState{};
  run_state.main_module = &main_module;
  console = ConsoleState{};
  keyboard_flags = KeyboardFlags{};
}

void check_module_flags(std::uint16_t ored_flags) {
  if ((ored_flags & 0x000C) == 0x000C) run_error(error::initialization_error);
}

void enter_main_module(const ModuleDescriptor& main_module, std::size_t stack_free) {
  if (main_module.frame_size + std::size_t{10} > stack_free) run_error(error::out_of_stack_space);
  run_state.main_frame_current = true;
  main_module.entry();
  program_end();
}

}  // namespace rt
