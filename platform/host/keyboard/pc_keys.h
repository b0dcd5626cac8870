#pragma once
// The third layer of the keyboard decoder: the keystroke the PC's BIOS gives for a key with its
// modifiers, on the 83/84-key keyboard and on the enhanced (101/102-key) keyboard. Alt wins over
// Ctrl, and Ctrl over Shift, as on the PC.

#include <optional>

#include "platform/host/keyboard/key.h"
#include "platform/host/keystroke.h"

namespace host::keyboard {

// The BIOS keystroke for `key` (its action is not looked at), or nullopt where the PC gives none
// (Alt with a keypad digit composes a character code instead; some combinations exist only on the
// enhanced keyboard, some on neither).
std::optional<Keystroke> pc_keystroke(const KeyPress& key, bool enhanced_keyboard);

// Whether the PC repeats the key while it is held: every key but Ins, which the BIOS toggles once
// per press (its keypad digit 0 repeats like any digit).
bool pc_repeats(const KeyPress& key);

}  // namespace host::keyboard
