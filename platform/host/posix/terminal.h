#pragma once
// The POSIX host's console terminal: found once at start, taken into raw mode, and restored exactly
// on every way out of the process.

#include <vector>

#include "platform/host/keyboard_decoder.h"

namespace host::posix {

struct Terminal {
  int fd = -1;  // the console, or -1 without a terminal
  int columns = 80;
  int rows = 25;
  int cursor_row = 24;  // 0-based, from the cursor position report
  int cursor_column = 0;
  // Keys typed while the terminal answered the start-up queries, in order, and the decoder that read
  // them, holding whatever key was still unfinished.
  std::vector<Keystroke> typed_ahead;
  KeyboardDecoder decoder;
};

// Finds the console, enters raw mode, asks for the size and the cursor position, and turns the kitty
// keyboard protocol on where the terminal has it.
Terminal open_console();

// Writes all bytes to the console (no-op without one).
void write_console(const char* data, std::size_t size);

// Puts the terminal back as found: CAN, SGR 0, full scroll region, cursor at the screen's cursor and
// shown, then the saved termios. Safe to call more than once and from a signal handler.
void restore_console();

// Raw mode again, after the process was stopped and continued.
void reenter_raw_mode();

// Installs the handlers that restore the terminal on SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP.
void install_signal_handlers();

}  // namespace host::posix
