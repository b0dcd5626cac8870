#pragma once
// The keyboard's run-time flags, set once at start-up (keyboard_init, and the start-up's reading of
// the display for `detached`), read by the keyboard operations and the termination.

namespace rt {

struct KeyboardFlags {
  bool enhanced_keyboard = false;
  bool stdin_redirected = false;
  bool detached = false;  // ZANDRY: the process has no screen
  // Either of the two: key_poll leaves the keyboard path, tested with one load per pass.
  bool off_keyboard_path = false;
};

extern KeyboardFlags keyboard_flags;

}  // namespace rt
