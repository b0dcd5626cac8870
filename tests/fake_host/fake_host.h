#pragma once
// A host that runs a whole program in-process in a test: scripted keystrokes and terminal events, a
// settable clock, a terminal emulator (libvterm) that shows what the program's flushes sent,
// captured standard-output bytes and a captured exit status.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/host.h"

namespace fake {

// What happens while the program waits for a key with the buffer empty, one at each such wait: a
// key typed, the terminal resized, the program stopped and continued with other text drawn on the
// terminal meanwhile, or a look at the screen by the test.
struct Later {
  Later(host::Keystroke typed) : typed(true), key(typed) {}  // implicit, for lists of keys
  Later() = default;
  bool typed = false;
  host::Keystroke key;
  int columns = 0;  // a resize, when not 0
  int rows = 0;
  bool stopped = false;
  std::string drawn_while_stopped;
  std::function<void()> look;
};
Later resize(int columns, int rows);
Later stop_and_continue(std::string drawn_meanwhile);
Later look(std::function<void()> check);

struct Config {
  bool console = true;
  int columns = 80;  // the terminal's size as it reports it (0: unsized)
  int rows = 25;
  int cursor_row = 0;  // 0-based, where the shell left the cursor
  int cursor_column = 0;
  // What the terminal shows at start, as the bytes a shell wrote; the cursor is then put at
  // cursor_row, cursor_column.
  std::string terminal_text;
  host::HandleKind stdin_kind = host::HandleKind::console;
  host::HandleKind stdout_kind = host::HandleKind::console;
  std::string stdin_bytes;          // for a redirected standard input
  bool stdin_fails_at_end = false;  // past stdin_bytes a read fails instead of finding the end
  bool keyboard_fails = false;      // the host cannot start its keyboard source
  std::vector<std::string> environment;
  host::TimeOfDay time{12, 0, 0, 0};
  int time_step_hundredths = 0;       // added after every reading of the clock
  std::vector<host::Keystroke> keys;  // typed, in order; they reach the buffer as room allows
  // Typed while the program counts: one at each reading of the clock, after the reading.
  std::vector<host::Keystroke> keys_at_clock;
  // Later, one at each time the program blocks waiting for a key with the buffer empty: first the
  // steps of `later`, then the keys of later_keys.
  std::vector<Later> later;
  std::vector<host::Keystroke> later_keys;
};

struct Result {
  int status = -1;  // -1: the program blocked waiting for a key that the script does not have
  std::string stdout_bytes;
};

// Starts over: the terminal, the screen, the key buffer and the script.
void reset(const Config& config);

// Runs the program until it exits (or blocks with no scripted key left).
Result run(const std::function<void()>& program);

// The terminal's row (1-based) as it shows it, with trailing blanks removed.
std::string row(int row);
// The terminal's cursor, 1-based row and column.
std::pair<int, int> cursor();

// Every flush's bytes, in order: each one write to the terminal. The restore at exit is not among
// them.
const std::vector<std::string>& flushes();

struct Beep {
  unsigned frequency = 0;
  unsigned duration = 0;
};
const std::vector<Beep>& beeps();
unsigned slept_milliseconds();

host::Keystroke key(char c);
host::Keystroke scan_key(std::uint8_t scan, std::uint8_t character = 0);

}  // namespace fake
