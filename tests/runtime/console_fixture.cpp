#include "tests/runtime/console_fixture.h"

#include <string>

#include "runtime/console_operations.h"
#include "runtime/main_module.h"
#include "runtime/port.h"

namespace console_test {
namespace {

const std::function<void()>* current_body = nullptr;
Seen* current_seen = nullptr;

void zero_variables() {}

void entry() {
  (*current_body)();
  if (current_seen != nullptr) {
    *current_seen = Seen{rt::console.cursor_row,    rt::console.cursor_column,
                         rt::line_count(),          host::screen.cursor_visible(),
                         host::screen.scroll_top(), host::screen.scroll_bottom(),
                         rt::console.width,         rt::console.rows};
  }
  rt::program_end();
}

const rt::ModuleDescriptor module{
    {'C', 'O', 'N', 'S', 'O', 'L', 'E', ' '}, 0x1084, zero_variables, entry};

}  // namespace

fake::Result run_console(const fake::Config& config, const std::function<void()>& body,
                         Seen* seen) {
  current_body = &body;
  current_seen = seen;
  fake::Config with_rows = config;
  const int rows =
      host::terminal_size(static_cast<unsigned>(config.columns), static_cast<unsigned>(config.rows))
          .rows;
  with_rows.terminal_text = shell_rows(rows) + config.terminal_text;
  fake::reset(with_rows);
  return fake::run([] { rt::port::program_start(module); });
}

fake::Config small_screen(int row, int column) {
  fake::Config config;
  config.columns = 20;
  config.rows = 6;
  config.cursor_row = row - 1;
  config.cursor_column = column - 1;
  return config;
}

std::string shell_rows(int rows) {
  std::string text;
  for (int row = 1; row <= rows; ++row) {
    text += "\x1b[" + std::to_string(row) + ";1Hrow" + std::to_string(row);
  }
  return text;
}

void put_chars(std::string_view bytes) {
  for (char c : bytes) rt::put_char(static_cast<std::uint8_t>(c));
}

void put_bytes(std::string_view bytes) {
  rt::put_string({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

}  // namespace console_test
