#include "runtime/fp/fp_support.h"

#include <string_view>

#include "runtime/fp/coprocessor.h"
#include "runtime/port.h"

namespace rt::fp {

emu::Environment emulator_environment;

namespace {

struct SupportState {
  bool coprocessor = false;
  bool installed = false;
};
SupportState state;

void write_no87_echo(std::string_view value) {
  for (char c : value) port::stdout_write_byte(static_cast<std::uint8_t>(c));
  port::stdout_write_byte('\r');
  port::stdout_write_byte('\n');
}

}  // namespace

bool fp_init(const std::vector<std::string>& environment) {
  constexpr std::string_view no87_name = "NO87=";
  bool forced_emulation = false;
  for (const std::string& text : environment) {
    // An entry ends at its NUL; an empty entry ends the block.
    const std::string_view entry = std::string_view(text).substr(0, text.find('\0'));
    if (entry.empty()) break;
    if (entry.substr(0, no87_name.size()) != no87_name) continue;
    std::string_view value = entry.substr(no87_name.size());
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (!value.empty()) write_no87_echo(value);
    forced_emulation = true;
    break;
  }
  // Whether there is a coprocessor is the machine's answer alone (a processor without an x87 has
  // the machine answer no).
  state.coprocessor = !forced_emulation && port::coprocessor_present();
  if (state.coprocessor) coprocessor::install();
  state.installed = true;
  fp_reset();
  return state.coprocessor;
}

void fp_reset() {
  pending_code.store(0);
  emulator_environment = emu::Environment{};
  emulator_environment.control = run_time_control_word;
  if (state.coprocessor) coprocessor::initialise(run_time_control_word);
}

void fp_terminate() {
  if (!state.installed) return;
  if (state.coprocessor) coprocessor::remove();
  state = SupportState{};
}

bool coprocessor_in_use() { return state.coprocessor; }

void report_emulated_exception(std::uint16_t status, bool square_root) {
  // The faulting operation is inlined into its caller, so the return address is just after it; the
  // run time's report replaces a place outside the main module (none of the test's) by the call
  // made from it.
  const auto address = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  std::uint8_t code = code_for_flags(status, emulator_environment.control, square_root);
  if (code == 0) code = other_condition;
  fp_error_handler(code, address);
}

}  // namespace rt::fp
