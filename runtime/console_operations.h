#pragma once
// The operations the test driver calls. Each returns its result or does not return at all: every
// failure ends the program through run_error. The print operations and the string operations are
// here; the keyboard's (key_poll, key_wait), the clock's and the ends' (program_end, module_end)
// are declared with their modules and come with this header. The floating-point operations (the
// arithmetic of the working format, the square root and pow) are in runtime/fp/.

#include <cstddef>

#include "runtime/clock.h"
#include "runtime/keyboard.h"
#include "runtime/string.h"
#include "runtime/termination.h"

namespace rt {

enum class LineMode { keep_open, end_line };

// Writes the text at the cursor, starting a new line first when it does not fit the rest of the line.
void print_text(const String& text, LineMode mode);
// Writes the number's display form and one blank, under the same fit rule.
void print_number(float value, LineMode mode);

// Inline: the counting loop compares every poll's result with the empty string.
inline bool string_equal(const String& a, const String& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}
String char_string(unsigned code);

}  // namespace rt
