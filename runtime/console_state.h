#pragma once
// The console's state, and the steps on it that write nothing: its set-up from the display, the
// classification of standard output, the cursor's line end, and its shutdown. The termination
// needs these alone; the output itself is runtime/console.h. Rows and columns are 1-based.

#include <cstdint>

namespace rt {

// The attribute the console writes its text with: the PC's normal one, light grey on black.
inline constexpr std::uint8_t normal_attribute = 0x07;

struct ConsoleState {
  bool stdout_redirected = false;
  int cursor_row = 1;
  int cursor_column = 1;  // W + 1 while a full line waits to wrap
  int width = 80;         // W
  int rows = 25;          // R
  int window_top = 1;
  int window_bottom = 24;
  std::uint8_t text_attribute = normal_attribute;
  std::uint8_t output_column = 1;  // of the redirected output, counting modulo 256
  bool screen_ready = false;       // the first screen operation has taken the screen over
  bool pending_scroll = false;  // started on row R: scroll the window once before the first output
  bool set_own_mode = false;    // the display's mode is not usable: the take-over sets a text mode
};

extern ConsoleState console;

// Reads the display (mode, adapter, rows, cursor and its shape) into the console state; draws
// nothing. The first screen operation then takes the screen over.
void console_init();
// Classifies standard output: stdout_redirected unless handle 1 is the console device.
void detect_redirection();
// W, the columns of a screen line.
int line_width();
// The characters already on the current line (of the redirected output: modulo 256, unbounded by
// W).
int line_count();
// The line-end rule on the cursor alone: column 1, the next row, or (from row R first taken to the
// window's bottom row) the bottom row again. Returns whether the window must scroll.
bool advance_line();
// After a line end that the run time wrote through the system (its messages): the cursor row moves
// on as a line end would, without drawing.
void console_message_line_end();
// Puts back what the first screen operation changed, when it happened.
void console_shutdown();

}  // namespace rt
