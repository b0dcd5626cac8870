#pragma once
// The console device under the print operations: the screen with its cursor, deferred wrap, text
// window and control characters, or the redirected standard output. Rows and columns are 1-based.

#include <cstdint>
#include <span>

namespace rt {

struct ConsoleState {
  bool stdout_redirected = false;
  int cursor_row = 1;
  int cursor_column = 1;  // W + 1 while a full line waits to wrap
  int width = 80;         // W
  int rows = 25;          // R
  int window_top = 1;
  int window_bottom = 24;
  std::uint8_t text_attribute = 7;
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
// Writes one character to the screen or the redirected output; 13 is the line end.
void put_char(std::uint8_t character);
// Writes the characters as put_char would; in one piece when not redirected, without controls
// and ending on column W or before.
void put_string(std::span<const std::uint8_t> text);
// W, the columns of a screen line.
int line_width();
// The characters already on the current line (of the redirected output: modulo 256, unbounded by
// W).
int line_count();
// After a line end that the run time wrote through the system (its messages): the cursor row moves
// on as a line end would, without drawing.
void console_message_line_end();
// Puts back what the first screen operation changed, when it happened.
void console_shutdown();

}  // namespace rt
