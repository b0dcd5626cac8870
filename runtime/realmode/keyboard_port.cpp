// KOLVEX's port, keyboard part: the BIOS keyboard service, and standard input through DOS.
#include "platform/dos/dos.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/machine.h"
#include "runtime/keyboard.h"
#include "runtime/port.h"

namespace rt::port {
namespace {

struct BreakStateRecord {
  bool saved = false;
  std::uint8_t state = 0;  // DOS's Ctrl-Break checking as start-up found it
};
BreakStateRecord saved_break_state;

}  // namespace

void keyboard_setup() {
  // Model bytes FDh and FFh (PCjr, PC) have no enhanced keyboard flag.
  const std::uint8_t model = dos::machine().model_byte;
  keyboard_flags.enhanced_keyboard =
      (model == 0xFE || model <= 0xFC) &&
      (dos::memory().bios_data[dos::bios_offset::keyboard_flags_3] & 0x10);
  keyboard_flags.stdin_redirected = handle_redirected(0);
  saved_break_state = {true, dos::get_break_state()};
  dos::set_break_state(0);
}

void keyboard_restore() {
  if (saved_break_state.saved) dos::set_break_state(saved_break_state.state);
  saved_break_state = {};
}

bool key_request_nowait(Keystroke& key) {
  const bool enhanced = keyboard_flags.enhanced_keyboard;
  if (std::uint16_t waiting = 0; !dos::keyboard_peek(enhanced, waiting)) [[likely]] {
    return false;
  }
  const std::uint16_t code = dos::keyboard_read(enhanced);
  key = {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8)};
  return true;
}

std::uint8_t key_wait_code() {
  // The no-wait request, repeated until a key that key_wait returns arrives. Between two requests
  // that find nothing the stand-in machine idles until a key is typed, instead of burning the host's
  // processor; what the loop sees is the same.
  for (;;) {
    Keystroke key;
    if (!key_request_nowait(key)) {
      dos::keyboard_idle();
      continue;
    }
    const ClassifiedKey classified = classify_keystroke(key, keyboard_flags.enhanced_keyboard);
    switch (classified.kind) {
      case KeyKind::character:
        return classified.code;
      case KeyKind::no_character:
      case KeyKind::break_key:
        return 0;
      case KeyKind::ignored:
        break;
    }
  }
}

std::optional<std::uint8_t> stdin_read_byte() {
  std::uint8_t byte = 0;
  // A failed read is taken as the end of the input: repeating the previous byte could loop forever.
  if (dos::read_handle(0, {&byte, 1}) <= 0) return std::nullopt;
  return byte;
}

}  // namespace rt::port
