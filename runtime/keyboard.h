#pragma once
// Keyboard input: the classification of PC keystrokes shared by both builds, the keyboard's set-up
// at start-up, and the two operations the driver calls, key_poll and key_wait. The port only makes
// the requests (runtime/port.h); what a keystroke means is decided here.

#include <cstdint>

#include "runtime/keyboard_flags.h"
#include "runtime/port.h"
#include "runtime/string.h"

namespace rt {

enum class KeyKind { character, no_character, break_key, ignored };

struct ClassifiedKey {
  KeyKind kind = KeyKind::ignored;
  std::uint8_t code = 0;  // the character, or the scan code of a key without character
};

// The four rules in order: break key; key without character (character 0, or 0xE0/0xF0 on an
// enhanced keyboard) with a recognised scan code; 0xFD ignored; otherwise the character.
ClassifiedKey classify_keystroke(Keystroke key, bool enhanced_keyboard);

bool scan_code_recognised(std::uint8_t scan);

// The keyboard's start-up step, after the display's: standard input's classification (a detached
// process whose standard input is the null device takes the keyboard path, where it fails), then
// the port's keyboard_setup, which answers the enhanced keyboard flag.
void keyboard_init();

// key_poll's parts out of line: the paths without a keyboard (the redirected standard input, or
// the detached process's error), and the result for a keystroke the no-wait request took.
const String& poll_without_keyboard();
const String& poll_result(Keystroke key);

// Never waits: the empty string when no keystroke is waiting, else the keystroke (one character, or
// code 0 and the scan code for a key without a character). The result lives until the next call.
// Inline, so that the counting loop's poll is the port's no-wait request and no call of its own.
[[gnu::always_inline]] inline const String& key_poll() {
  if (keyboard_flags.off_keyboard_path) [[unlikely]] {
    return poll_without_keyboard();
  }
  Keystroke key;
  if (!port::key_request_nowait(key)) [[likely]] {
    return empty_string;
  }
  return poll_result(key);
}

// Waits for a keystroke and returns it as one character (code 0 for a key without a character).
String key_wait();

}  // namespace rt
