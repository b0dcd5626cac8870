#include "runtime/keyboard.h"

#include "runtime/message_table.h"
#include "runtime/termination.h"

namespace rt {

bool scan_code_recognised(std::uint8_t s) {
  return s == 0x03 || (s >= 0x0F && s <= 0x19) || (s >= 0x1E && s <= 0x26) ||
         (s >= 0x2C && s <= 0x32) || (s >= 0x3B && s <= 0x44) || (s >= 0x47 && s <= 0x49) ||
         s == 0x4B || s == 0x4D || (s >= 0x4F && s <= 0x8C);
}

ClassifiedKey classify_keystroke(Keystroke key, bool enhanced_keyboard) {
  const std::uint8_t c = key.character;
  const std::uint8_t s = key.scan;
  if (c == 0 && s == 0) return {KeyKind::break_key, 0};
  if (c == 0 || (enhanced_keyboard && (c == 0xE0 || c == 0xF0))) {
    if (scan_code_recognised(s)) return {KeyKind::no_character, s};
    if (s == 0xFD) return {KeyKind::character, 0x80};
    if (s == 0xFE || s == 0xFF) return {KeyKind::character, s};
    return {KeyKind::ignored, 0};
  }
  if (c == 0xFD) return {KeyKind::ignored, 0};
  return {KeyKind::character, c};
}

void keyboard_init() {
  keyboard_flags.stdin_redirected =
      port::handle_redirected(0) && !(keyboard_flags.detached && port::handle_null_device(0));
  keyboard_flags.off_keyboard_path = keyboard_flags.stdin_redirected || keyboard_flags.detached;
  keyboard_flags.enhanced_keyboard = port::keyboard_setup();
}

namespace {
// The string that key_poll hands back for a keystroke; it lives until the next call.
String poll_result_string;

// The keyboard path of a detached process: every request fails before it is made.
void require_keyboard() {
  if (keyboard_flags.detached) run_error(error::device_unavailable);
}

std::uint8_t redirected_byte() {
  const std::optional<std::uint8_t> byte = port::stdin_read_byte();
  if (!byte) program_end();
  return *byte;
}

// key_wait's reply for a keystroke that is not an ignored key.
String wait_reply(const ClassifiedKey& classified) {
  return String{classified.kind == KeyKind::character ? classified.code : std::uint8_t{0}};
}
}  // namespace

const String& poll_without_keyboard() {
  if (!keyboard_flags.stdin_redirected) {
    require_keyboard();
    return empty_string;
  }
  poll_result_string = String{redirected_byte()};
  return poll_result_string;
}

const String& poll_result(Keystroke key) {
  for (;;) {
    const ClassifiedKey classified = classify_keystroke(key, keyboard_flags.enhanced_keyboard);
    switch (classified.kind) {
      case KeyKind::character:
        poll_result_string = String{classified.code};
        return poll_result_string;
      case KeyKind::no_character:
        poll_result_string = String{0, classified.code};
        return poll_result_string;
      case KeyKind::ignored:
        return empty_string;
      case KeyKind::break_key:
        break;
    }
    // Look once more: a key waiting behind the break key is returned now.
    if (!port::key_request_nowait(key)) return empty_string;
  }
}

String key_wait() {
  if (keyboard_flags.stdin_redirected) return String{redirected_byte()};
  require_keyboard();
  const bool enhanced = keyboard_flags.enhanced_keyboard;
  // One no-wait request; an ignored key found waiting is used up.
  if (Keystroke key; port::key_request_nowait(key)) {
    const ClassifiedKey classified = classify_keystroke(key, enhanced);
    if (classified.kind != KeyKind::ignored) return wait_reply(classified);
  }
  // Then the waiting requests, as long as they bring ignored keys. A 0xFD that a read which waited
  // for it delivers is the character 0xFD.
  for (;;) {
    const port::WaitedKeystroke waited = port::key_request_wait();
    if (waited.from_waiting_read && waited.key.character == 0xFD) return String{0xFD};
    const ClassifiedKey classified = classify_keystroke(waited.key, enhanced);
    if (classified.kind != KeyKind::ignored) return wait_reply(classified);
  }
}

}  // namespace rt
