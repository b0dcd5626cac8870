#pragma once
// The operations the test driver calls. Each returns its result or does not return at all: every
// failure ends the program through run_error. The floating-point operations (the arithmetic of the
// working format, the square root and pow) are in runtime/fp/.

#include <cstdint>

#include "runtime/keyboard.h"
#include "runtime/port.h"
#include "runtime/string.h"

namespace rt {

enum class LineMode { keep_open, end_line };

// The run time's empty string constant, one object for the whole program; seen whole by every
// caller, so that comparing a poll's result with it costs no load when the poll found nothing.
inline constexpr String empty_string{};

// Writes the text at the cursor, starting a new line first when it does not fit the rest of the line.
void print_text(const String& text, LineMode mode);
// Writes the number's display form and one blank, under the same fit rule.
void print_number(float value, LineMode mode);

// Waits for a keystroke and returns it as one character (code 0 for a key without a character).
String key_wait();
// Never waits: the empty string when no keystroke is waiting, else the keystroke (one character, or
// code 0 and the scan code for a key without a character). The result lives until the next call.
// Inline, so that the counting loop's poll is the port's no-wait request and no call of its own.
[[gnu::always_inline]] inline const String& key_poll() {
  if (keyboard_flags.stdin_redirected) [[unlikely]] {
    return poll_redirected_input();
  }
  Keystroke key;
  if (!port::key_request_nowait(key)) [[likely]] {
    return empty_string;
  }
  return poll_result(key);
}

// Seconds since midnight of the time of day, in hundredths.
float clock_seconds();

// Inline: the counting loop compares every poll's result with the empty string.
inline bool string_equal(const String& a, const String& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}
String char_string(unsigned code);


[[noreturn]] void program_end();
[[noreturn]] void module_end();

}  // namespace rt
