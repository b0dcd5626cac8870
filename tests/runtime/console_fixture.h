#pragma once
// Runs a piece of console output as the main module of the build under test, with the build's whole
// start-up and termination around it, over the fake host.

#include <functional>

#include "runtime/console.h"
#include "tests/fake_host/fake_host.h"

namespace console_test {

// What the body saw of the console while the screen was the program's.
struct Seen {
  int row = 0;  // the console's cursor, 1-based
  int column = 0;
  int line_count = 0;
  bool host_cursor_visible = true;
  int scroll_top = 0;  // the terminal's scroll region, 0-based
  int scroll_bottom = 0;
  int width = 0;  // W and R
  int rows = 0;
};

// Runs body between start-up and program_end, on a terminal whose rows hold "row1", "row2" ... as a
// shell would have left them; `seen` is taken just after body. The body must own nothing that needs
// destroying: the program's exit unwinds past it.
fake::Result run_console(const fake::Config& config, const std::function<void()>& body,
                         Seen* seen = nullptr);

// A small screen, 20 x 6 (text window rows 1 to 5), and the cursor at (row, column), 1-based.
fake::Config small_screen(int row, int column);
// The terminal's rows as run_console's shell leaves them, before the config's own terminal text:
// "row1" to "rowN".
std::string shell_rows(int rows);

// Writes bytes through put_char, one by one, or through put_string, as one piece when it may.
void put_chars(std::string_view bytes);
void put_bytes(std::string_view bytes);

}  // namespace console_test
