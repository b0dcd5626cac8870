#pragma once
// The stand-in PC BIOS keyboard services (INT 16h) over the host's type-ahead buffer.

#include <cstdint>
#include <optional>

#include "platform/host/host.h"

namespace dos {

// INT 16h function 01h (11h on the enhanced BIOS): the waiting keystroke (AH scan, AL character),
// left in the buffer; nothing when the buffer is empty.
inline std::optional<std::uint16_t> keyboard_peek(bool enhanced) {
  const std::optional<host::Keystroke> key = host::key_ring.peek();
  if (!key) [[likely]] return std::nullopt;
  // The old functions report the separate cursor keys as the keypad's: character 0. A character
  // 0xE0 typed with Alt and the keypad (scan code 0) stays as it is.
  const bool separate_key = key->character == 0xE0 && key->scan != 0;
  const std::uint8_t character = (!enhanced && separate_key) ? 0 : key->character;
  return static_cast<std::uint16_t>((key->scan << 8) | character);
}

// INT 16h function 00h (10h): takes the waiting keystroke; the run time calls it only after
// keyboard_peek reported one.
std::uint16_t keyboard_read(bool enhanced);

// A program waits in a loop of function 01h calls that find nothing: the machine idles as a
// multitasking host does for such a program. The host sleeps (its screen brought up to date) until
// a keystroke is waiting, so the next function 01h finds it.
void keyboard_idle();

}  // namespace dos
