#pragma once
// The stand-in PC BIOS keyboard services (INT 16h) over the host's type-ahead buffer.

#include <cstdint>

#include "platform/host/host.h"

namespace dos {

// The keystroke at the head of the buffer (AH scan, AL character) as function 01h/11h reports it;
// the buffer must not be empty.
std::uint16_t waiting_keystroke(bool enhanced);

// INT 16h function 01h (11h on the enhanced BIOS): whether a keystroke is waiting (ZF clear), and
// then the keystroke in `key`, left in the buffer. Inline: its answer when nothing waits is one
// look at the buffer.
inline bool keyboard_peek(bool enhanced, std::uint16_t& key) {
  if (host::key_ring.empty()) [[likely]] {
    return false;
  }
  key = waiting_keystroke(enhanced);
  return true;
}

// INT 16h function 00h (10h): takes the waiting keystroke; the run time calls it only after
// keyboard_peek reported one.
std::uint16_t keyboard_read(bool enhanced);

// A program waits in a loop of function 01h calls that find nothing: the machine idles as a
// multitasking host does for such a program. The host sleeps (its screen brought up to date) until
// a keystroke is waiting, so the next function 01h finds it.
void keyboard_idle();

}  // namespace dos
