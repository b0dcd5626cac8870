#pragma once
// The console device under the print operations: the screen with its cursor, deferred wrap, text
// window and control characters, or the redirected standard output. Rows and columns are 1-based;
// the state and the steps that write nothing are runtime/console_state.h.

#include <cstdint>
#include <span>

#include "runtime/console_state.h"

namespace rt {

// Writes one character to the screen or the redirected output; 13 is the line end. A detached
// process has no screen: the first screen operation fails with error 68.
void put_char(std::uint8_t character);
// Writes the characters as put_char would; in one piece when not redirected, without controls
// and ending on column W or before.
void put_string(std::span<const std::uint8_t> text);

}  // namespace rt
