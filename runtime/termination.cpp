#include "runtime/termination.h"

#include <unwind.h>

#include <string_view>

#include "runtime/console_state.h"
#include "runtime/fp/fp_errors.h"
#include "runtime/fp/fp_support.h"
#include "runtime/keyboard_flags.h"
#include "runtime/main_module.h"
#include "runtime/message_table.h"
#include "runtime/port.h"

namespace rt {

RunState run_state;

namespace {

struct WalkState {
  std::uintptr_t found = 0;
};

_Unwind_Reason_Code find_main_module_frame(_Unwind_Context* context, void* argument) {
  auto* state = static_cast<WalkState*>(argument);
  const std::uintptr_t address = _Unwind_GetIP(context);
  if (in_main_module(address)) {
    state->found = address;
    return _URC_END_OF_STACK;
  }
  return _URC_NO_REASON;
}

void write_hex4(std::uint16_t value) {
  constexpr char hex_digits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) {
    port::message_write_byte(static_cast<std::uint8_t>(hex_digits[(value >> shift) & 0xF]));
  }
}

std::string_view text_or_unprintable(std::uint16_t id) {
  if (auto text = message_text(id)) return *text;
  return message_text(error_message(error::unprintable)).value_or("");
}

// The "Hit any key" step is shown on a screen the user can answer from: standard output not
// redirected, and standard input not redirected either, or the process detached (it answers from
// the pop-up's keyboard).
bool exit_prompt_applies() {
  return !console.stdout_redirected &&
         (!keyboard_flags.stdin_redirected || keyboard_flags.detached);
}

}  // namespace

void write_message(std::string_view text) {
  for (char c : text) {
    port::message_write_byte(static_cast<std::uint8_t>(c));
    if (c == '\n') console_message_line_end();
  }
}

FaultLocation locate_fault(std::uintptr_t fault_address) {
  if (!in_main_module(fault_address)) {
    WalkState state;
    _Unwind_Backtrace(find_main_module_frame, &state);
    fault_address = state.found;
  }
  const std::uintptr_t offset = main_module_offset(fault_address);
  return {port::code_segment(), static_cast<std::uint16_t>(offset & 0xFFFF)};
}

void run_error(std::uint16_t code, std::uintptr_t fault_address) {
  const FaultLocation location = locate_fault(fault_address);
  run_state.error_code = code;
  fp::fp_reset();
  run_state.terminating = false;
  port::before_fatal_report();

  write_message("\r\n");
  write_message(text_or_unprintable(code <= 0xFF ? error_message(code) : code));
  if (code < error::first_start_up_error) {
    if (code < error::first_without_in) write_message(message_text(message::in_word).value_or(""));
    write_message(message_text(message::module_word).value_or(""));
    const ModuleDescriptor* module = run_state.main_module;
    if (module != nullptr) write_message(std::string_view(module->name.data(), module->name.size()));
    write_message(message_text(message::at_address).value_or(""));
    write_hex4(location.segment);
    write_message(":");
    write_hex4(location.offset);
  }
  write_message("\r\n");
  terminate_program(0);
}

void fp::report_run_time_error(std::uint16_t error_number, std::uintptr_t fault_address) {
  run_error(error_number, fault_address);
}

void write_core_failure(std::uint8_t n) {
  write_message(text_or_unprintable(message::core_failure_heading));
  write_message(text_or_unprintable(core_failure_message(n)));
}

void core_error(std::uint8_t n) {
  port::before_fatal_report();
  write_core_failure(n);
  terminate_program(255);
}

void program_end() {
  run_state.error_code = 0;
  terminate_program(0);
}

void module_end() {
  if (run_state.terminating) run_error(error::no_resume);
  program_end();
}

void terminate_program(int status) {
  run_state.terminating = true;
  if (run_state.error_code < error::first_start_up_error) {
    if (run_state.error_code != 0) {
      if (exit_prompt_applies()) {
        write_message("\r\n");
        write_message(message_text(message::hit_any_key).value_or(""));
        port::exit_prompt_wait();
        write_message("\r\n");
      }
      port::after_exit_prompt();
    }
    console_shutdown();
    port::keyboard_restore();
  }
  port::restore_handlers();
  // The program opens no files, so none of its handles is left to close.
  fp::fp_terminate();
  port::exit_process(status);
}

}  // namespace rt
