// The PC key table alone: a key with its modifiers to the BIOS keystroke, on each keyboard.
#include "platform/host/keyboard/pc_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/platform/host/keyboard/keyboard_test_support.h"

namespace host::keyboard {
namespace {

using modifier::alt;
using modifier::ctrl;
using modifier::shift;

using Stroke = std::optional<Keystroke>;
constexpr Stroke ext(std::uint8_t scan) {
  return Keystroke{0, scan};
}
constexpr Stroke key(std::uint8_t c, std::uint8_t scan) {
  return Keystroke{c, scan};
}
constexpr Stroke none = std::nullopt;

KeyPress press(Key k, Modifiers mods = modifier::none, bool keypad = false) {
  return {k, 0, mods, keypad, KeyAction::press};
}
KeyPress chr(char c, Modifiers mods = modifier::none, bool keypad = false) {
  return {Key::character, static_cast<std::uint8_t>(c), mods, keypad, KeyAction::press};
}

struct Case {
  KeyPress key;
  Stroke legacy;
  Stroke enhanced;
};

TEST(PcKeys, Keystrokes) {
  const Case cases[] = {
      // Characters of the main keyboard; Shift gives the shifted character.
      {chr('a'), key('a', 0x1E), key('a', 0x1E)},
      {chr('a', shift), key('A', 0x1E), key('A', 0x1E)},
      {chr('1', shift), key('!', 0x02), key('!', 0x02)},
      {chr('!'), key('!', 0x02), key('!', 0x02)},
      {chr('a', ctrl), key(0x01, 0x1E), key(0x01, 0x1E)},
      {chr('2', ctrl), ext(0x03), ext(0x03)},
      {chr('@', ctrl), ext(0x03), ext(0x03)},
      {chr('6', ctrl), key(0x1E, 0x07), key(0x1E, 0x07)},
      {chr('1', ctrl), none, none},
      {chr(' ', ctrl), key(' ', 0x39), key(' ', 0x39)},
      {chr('a', alt), ext(0x1E), ext(0x1E)},
      {chr('=', alt), ext(0x83), ext(0x83)},
      {chr('/', alt), ext(0x35), ext(0x35)},
      {chr(' ', alt), key(' ', 0x39), key(' ', 0x39)},
      // Alt over Ctrl over Shift.
      {chr('a', alt | ctrl | shift), ext(0x1E), ext(0x1E)},
      {chr('a', ctrl | shift), key(0x01, 0x1E), key(0x01, 0x1E)},
      {press(Key::f1, alt | ctrl), ext(0x68), ext(0x68)},
      {press(Key::f1, ctrl | shift), ext(0x5E), ext(0x5E)},
      {press(Key::f12, shift), ext(0x88), ext(0x88)},
      // Code page 437 characters are typed with Alt and the keypad: scan 0, no Ctrl or Alt form.
      {chr('\x82'), key(0x82, 0), key(0x82, 0)},
      {chr('\x01'), key(0x01, 0), key(0x01, 0)},
      {chr('\x82', alt), none, none},
      // Esc, Enter, Tab, Backspace.
      {press(Key::escape, alt), ext(0x01), ext(0x01)},
      {press(Key::escape, ctrl), key(0x1B, 0x01), key(0x1B, 0x01)},
      {press(Key::enter, ctrl), key(0x0A, 0x1C), key(0x0A, 0x1C)},
      {press(Key::enter, alt, true), ext(0x1C), ext(0xA6)},
      {press(Key::tab, shift), ext(0x0F), ext(0x0F)},
      {press(Key::tab, ctrl), none, ext(0x94)},
      {press(Key::tab, alt), none, ext(0xA5)},
      {press(Key::backspace, ctrl), key(0x7F, 0x0E), key(0x7F, 0x0E)},
      {press(Key::print_screen), none, none},
      {press(Key::print_screen, ctrl), ext(0x72), ext(0x72)},
      // The separate cursor keys, and the keypad's.
      {press(Key::up), ext(0x48), key(0xE0, 0x48)},
      {press(Key::up, shift), ext(0x48), key(0xE0, 0x48)},
      {press(Key::up, ctrl), none, key(0xE0, 0x8D)},
      {press(Key::up, alt), none, ext(0x98)},
      {press(Key::up, ctrl, true), none, ext(0x8D)},
      {press(Key::up, alt, true), none, none},
      {press(Key::home, ctrl, true), ext(0x77), ext(0x77)},
      {press(Key::begin, modifier::none, true), none, ext(0x4C)},
      {press(Key::begin, ctrl, true), none, ext(0x8F)},
      // The keypad's digits and operators: Ctrl as the PC gives it, Alt composes a code.
      {chr('8', modifier::none, true), key('8', 0x48), key('8', 0x48)},
      {chr('8', shift, true), ext(0x48), ext(0x48)},
      {chr('8', ctrl, true), none, ext(0x8D)},
      {chr('7', ctrl, true), ext(0x77), ext(0x77)},
      {chr('8', alt, true), none, none},
      {chr('-', ctrl, true), none, ext(0x8E)},
      {chr('+', ctrl, true), none, ext(0x90)},
      {chr('*', ctrl, true), ext(0x72), ext(0x96)},
      {chr('/', ctrl, true), none, ext(0x95)},
      {chr('/', modifier::none, true), key('/', 0x35), key('/', 0xE0)},
      {chr('-', alt, true), none, ext(0x4A)},
      {chr('*', shift, true), none, key('*', 0x37)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc_keystroke(c.key, false), c.legacy) << describe(c.key);
    EXPECT_EQ(pc_keystroke(c.key, true), c.enhanced) << describe(c.key) << ", enhanced";
  }
}

// The BIOS toggles Ins once per press; every other key, the keypad's 0 among them, repeats.
TEST(PcKeys, Repeats) {
  EXPECT_FALSE(pc_repeats(press(Key::insert)));
  EXPECT_FALSE(pc_repeats(press(Key::insert, ctrl, true)));
  EXPECT_TRUE(pc_repeats(chr('0', modifier::none, true)));
  EXPECT_TRUE(pc_repeats(chr('a')));
  EXPECT_TRUE(pc_repeats(press(Key::del)));
  EXPECT_TRUE(pc_repeats(press(Key::f1)));
}

}  // namespace
}  // namespace host::keyboard
