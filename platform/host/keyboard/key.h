#pragma once
// A key as the terminal tables name it, before the PC key table turns it into a keystroke: which
// key, which modifiers, whether it is the numeric keypad's, and whether it went down, repeats or
// came up.

#include <cstdint>

namespace host::keyboard {

enum class Key : std::uint8_t {
  character,  // KeyPress::character: printable ASCII, or a code page 437 byte typed as Unicode
  enter,
  tab,
  backspace,
  escape,
  home,
  up,
  page_up,
  left,
  begin,  // the keypad's 5 without Num Lock
  right,
  end,
  down,
  page_down,
  insert,
  del,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  print_screen,
};

using Modifiers = std::uint8_t;
namespace modifier {
constexpr Modifiers none = 0;
constexpr Modifiers shift = 1;
constexpr Modifiers alt = 2;
constexpr Modifiers ctrl = 4;
}  // namespace modifier

enum class KeyAction : std::uint8_t { press, repeat, release };

struct KeyPress {
  Key key = Key::character;
  std::uint8_t character = 0;  // for Key::character
  Modifiers mods = modifier::none;
  bool keypad = false;  // the numeric keypad's key rather than the main or the separate one
  KeyAction action = KeyAction::press;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

}  // namespace host::keyboard
