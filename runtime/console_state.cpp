#include "runtime/console_state.h"

#include <algorithm>

#include "runtime/port.h"

namespace rt {

ConsoleState console;

void console_init() {
  const DisplayInfo display = port::display_query();
  console.width = display.columns;
  console.rows = display.rows;
  console.window_top = 1;
  console.window_bottom = display.rows - 1;
  console.text_attribute = normal_attribute;
  console.output_column = 1;
  console.screen_ready = false;
  console.pending_scroll = false;
  console.set_own_mode = !display.mode_usable;
  if (console.set_own_mode) {
    // Setting the mode will clear the screen and home the cursor.
    console.cursor_row = 1;
    console.cursor_column = 1;
    return;
  }
  console.cursor_row = display.cursor_row;
  console.cursor_column = std::min(display.cursor_column, console.width);
  if (console.cursor_row >= console.rows) {
    // Started on the last row: the window scrolls once before the first output.
    console.cursor_row = console.rows - 1;
    console.pending_scroll = true;
  }
}

void detect_redirection() {
  console.stdout_redirected = port::handle_redirected(1);
}

int line_width() {
  return console.width;
}

int line_count() {
  return console.stdout_redirected ? static_cast<std::uint8_t>(console.output_column - 1)
                                   : console.cursor_column - 1;
}

bool advance_line() {
  console.cursor_column = 1;
  if (console.cursor_row > console.window_bottom) console.cursor_row = console.window_bottom;
  if (console.cursor_row == console.window_bottom) return true;
  ++console.cursor_row;
  return false;
}

void console_message_line_end() { advance_line(); }

void console_shutdown() {
  if (!console.screen_ready) return;
  if (console.set_own_mode) {
    // Setting the saved mode back clears the screen.
    console.cursor_row = console.window_top;
    console.cursor_column = 1;
  }
  const int column = std::min(console.cursor_column, console.width);
  port::screen_restore(console.cursor_row, column);
  console.screen_ready = false;
}

}  // namespace rt
