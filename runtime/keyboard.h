#pragma once
// Keyboard input: the classification of PC keystrokes shared by both builds, and the flags that
// the port's keyboard_setup sets once at start-up.

#include <cstdint>

#include "runtime/port.h"
#include "runtime/string.h"

namespace rt {

struct KeyboardFlags {
  bool enhanced_keyboard = false;
  bool stdin_redirected = false;
  bool detached = false;  // ZANDRY: the process has no screen
};

extern KeyboardFlags keyboard_flags;

enum class KeyKind { character, no_character, break_key, ignored };

struct ClassifiedKey {
  KeyKind kind = KeyKind::ignored;
  std::uint8_t code = 0;  // the character, or the scan code of a key without character
};

// The four rules in order: break key; key without character (character 0, or 0xE0/0xF0 on an
// enhanced keyboard) with a recognised scan code; 0xFD ignored; otherwise the character.
ClassifiedKey classify_keystroke(Keystroke key, bool enhanced_keyboard);

bool scan_code_recognised(std::uint8_t scan);

// key_poll's parts out of line (its inline part is in runtime/console_operations.h): a byte of the
// redirected standard input, and the result for a keystroke the no-wait request took.
const String& poll_redirected_input();
const String& poll_result(Keystroke key);

}  // namespace rt
