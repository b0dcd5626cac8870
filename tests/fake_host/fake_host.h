#pragma once
// A host that runs a whole program in-process in a test: scripted keystrokes, a settable clock,
// captured screen cells, captured standard-output bytes and a captured exit status.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/host.h"

namespace fake {

struct Config {
  bool console = true;
  int columns = 80;
  int rows = 25;
  int cursor_row = 0;  // 0-based, where the shell left the cursor
  int cursor_column = 0;
  host::HandleKind stdin_kind = host::HandleKind::console;
  host::HandleKind stdout_kind = host::HandleKind::console;
  std::string stdin_bytes;  // for a redirected standard input
  bool stdin_fails_at_end = false;  // past stdin_bytes a read fails instead of finding the end
  bool keyboard_fails = false;      // the host cannot start its keyboard source
  std::vector<std::string> environment;
  host::TimeOfDay time{12, 0, 0, 0};
  int time_step_hundredths = 0;  // added after every reading of the clock
  std::vector<host::Keystroke> keys;  // typed, in order; they reach the buffer as room allows
  // Typed later: one each time the program blocks waiting for a key with the buffer empty.
  std::vector<host::Keystroke> later_keys;
};

struct Result {
  int status = -1;  // -1: the program blocked waiting for a key that the script does not have
  std::string stdout_bytes;
};

// Starts over: the screen, the key buffer and the script.
void reset(const Config& config);

// Runs the program until it exits (or blocks with no scripted key left).
Result run(const std::function<void()>& program);

// The screen's row (1-based) with trailing blanks removed.
std::string row(int row);

struct Beep {
  unsigned frequency = 0;
  unsigned duration = 0;
};
const std::vector<Beep>& beeps();
unsigned slept_milliseconds();

host::Keystroke key(char c);
host::Keystroke scan_key(std::uint8_t scan, std::uint8_t character = 0);

}  // namespace fake
