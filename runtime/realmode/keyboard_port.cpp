// KOLVEX's port, keyboard part: the BIOS keyboard service, and standard input through DOS.
#include "platform/dos/dos.h"
#include "platform/dos/hardware.h"
#include "platform/dos/keyboard.h"
#include "runtime/port.h"

namespace rt::port {
namespace {

struct BreakStateRecord {
  bool saved = false;
  std::uint8_t state = 0;  // DOS's Ctrl-Break checking as start-up found it
};
BreakStateRecord saved_break_state;

// Whether the BIOS's enhanced services (10h, 11h) are the ones to call, as keyboard_setup found.
bool enhanced_services = false;

}  // namespace

bool keyboard_setup() {
  // Model bytes FDh and FFh (PCjr, PC) have no enhanced keyboard flag.
  const std::uint8_t model = dos::machine().model_byte;
  enhanced_services = (model == 0xFE || model <= 0xFC) &&
                      (dos::memory().bios_data[dos::bios_offset::keyboard_flags_3] & 0x10);
  saved_break_state = {true, dos::get_break_state()};
  dos::set_break_state(0);
  return enhanced_services;
}

void keyboard_restore() {
  if (saved_break_state.saved) dos::set_break_state(saved_break_state.state);
  saved_break_state = {};
}

bool key_request_nowait(Keystroke& key) {
  if (std::uint16_t waiting = 0; !dos::keyboard_peek(enhanced_services, waiting)) [[likely]] {
    return false;
  }
  const std::uint16_t code = dos::keyboard_read(enhanced_services);
  key = {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8)};
  return true;
}

WaitedKeystroke key_request_wait() {
  // The no-wait request, repeated until a keystroke arrives. Between two requests that find
  // nothing the stand-in machine idles until a key is typed, instead of burning the host's
  // processor; what the loop sees is the same.
  WaitedKeystroke waited;
  while (!key_request_nowait(waited.key)) dos::keyboard_idle();
  return waited;
}

std::optional<std::uint8_t> stdin_read_byte() {
  std::uint8_t byte = 0;
  // A failed read is taken as the end of the input: repeating the previous byte could loop forever.
  if (dos::read_handle(0, {&byte, 1}) <= 0) return std::nullopt;
  return byte;
}

}  // namespace rt::port
