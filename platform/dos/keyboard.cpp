#include "platform/dos/keyboard.h"

namespace dos {

std::uint16_t waiting_keystroke(bool enhanced) {
  const host::Keystroke waiting = *host::key_ring.peek();
  // The old functions report the separate cursor keys as the keypad's: character 0. A character
  // 0xE0 typed with Alt and the keypad (scan code 0) stays as it is.
  const bool separate_key = waiting.character == 0xE0 && waiting.scan != 0;
  const std::uint8_t character = (!enhanced && separate_key) ? 0 : waiting.character;
  return static_cast<std::uint16_t>((waiting.scan << 8) | character);
}

std::uint16_t keyboard_read(bool enhanced) {
  while (host::key_ring.empty()) host::wait_for_key();
  const std::uint16_t key = waiting_keystroke(enhanced);
  host::key_ring.pop();
  return key;
}

void keyboard_idle() {
  while (host::key_ring.empty()) host::wait_for_key();
}

}  // namespace dos
