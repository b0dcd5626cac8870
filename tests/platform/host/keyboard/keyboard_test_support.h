#pragma once
// Readable forms of the decoder's values for the keyboard tests' tables and failure messages.

#include <ostream>
#include <string>

#include "platform/host/keyboard/key.h"
#include "platform/host/keyboard/parser.h"
#include "platform/host/keystroke.h"

namespace host {

void PrintTo(const Keystroke& key, std::ostream* os);

namespace keyboard {

// "chr 61", "esc chr 1B", "csi ? 1;2:3 $ u", "ss3 5 A", "bracket A", "cursor 12;40", "kitty 1",
// "attributes".
std::string describe(const Event& event);

// "up", "ctrl+alt+f3", "kp 8", "shift+chr 61", with " repeat" or " release" after.
std::string describe(const KeyPress& key);

}  // namespace keyboard
}  // namespace host
