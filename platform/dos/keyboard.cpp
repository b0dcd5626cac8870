#include "platform/dos/keyboard.h"

namespace dos {

std::uint16_t keyboard_read(bool enhanced) {
  while (host::key_ring.empty()) host::wait_for_key();
  const std::uint16_t key = *keyboard_peek(enhanced);
  host::key_ring.pop();
  return key;
}

void keyboard_idle() {
  while (host::key_ring.empty()) host::wait_for_key();
}

}  // namespace dos
