#include "runtime/keyboard.h"

#include "runtime/console_operations.h"

namespace rt {

KeyboardFlags keyboard_flags;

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

namespace {
// The string that key_poll hands back for a keystroke; it lives until the next call.
String poll_result_string;

std::uint8_t redirected_byte() {
  const std::optional<std::uint8_t> byte = port::stdin_read_byte();
  if (!byte) program_end();
  return *byte;
}
}  // namespace

const String& poll_redirected_input() {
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
  return String{port::key_wait_code()};
}

}  // namespace rt
