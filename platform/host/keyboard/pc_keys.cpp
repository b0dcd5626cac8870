#include "platform/host/keyboard/pc_keys.h"

#include <array>
#include <cstdint>

namespace host::keyboard {
namespace {

// One keystroke of the table, or none.
struct Stroke {
  constexpr Stroke() = default;
  constexpr Stroke(std::uint8_t c, std::uint8_t s) : character(c), scan(s), exists(true) {}
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  bool exists = false;
};

constexpr Stroke none{};

// A key's keystrokes plain, with Shift, with Ctrl and with Alt.
struct Strokes {
  Stroke plain;
  Stroke shift;
  Stroke ctrl;
  Stroke alt;
};

struct PcKey {
  Key key = Key::character;
  std::uint8_t character = 0;  // for the keypad's character keys
  bool keypad = false;
  Strokes legacy;    // the 83/84-key keyboard
  Strokes enhanced;  // the 101/102-key keyboard and its BIOS functions
};

constexpr PcKey same(Key key, bool keypad, Strokes both) {
  return {key, 0, keypad, both, both};
}
constexpr PcKey differ(Key key, bool keypad, Strokes legacy, Strokes enhanced) {
  return {key, 0, keypad, legacy, enhanced};
}
constexpr PcKey keypad_character(char c, Strokes legacy, Strokes enhanced) {
  return {Key::character, static_cast<std::uint8_t>(c), true, legacy, enhanced};
}
constexpr Strokes function(std::uint8_t plain, std::uint8_t shift, std::uint8_t ctrl,
                           std::uint8_t alt) {
  return {{0, plain}, {0, shift}, {0, ctrl}, {0, alt}};
}

// The keys that are not characters of the main keyboard. The keypad's navigation keys ignore
// Shift (terminals send Shift with the arrows for the separate ones, and do not tell the keypad's
// Num Lock); Alt with a keypad key composes a character code, so it gives no keystroke.
constexpr std::array pc_keys = {
    same(Key::escape, false, {{0x1B, 0x01}, {0x1B, 0x01}, {0x1B, 0x01}, {0, 0x01}}),
    same(Key::backspace, false, {{0x08, 0x0E}, {0x08, 0x0E}, {0x7F, 0x0E}, {0, 0x0E}}),
    differ(Key::tab, false, {{0x09, 0x0F}, {0, 0x0F}, none, none},
           {{0x09, 0x0F}, {0, 0x0F}, {0, 0x94}, {0, 0xA5}}),
    same(Key::enter, false, {{0x0D, 0x1C}, {0x0D, 0x1C}, {0x0A, 0x1C}, {0, 0x1C}}),
    differ(Key::enter, true, {{0x0D, 0x1C}, {0x0D, 0x1C}, {0x0A, 0x1C}, {0, 0x1C}},
           {{0x0D, 0xE0}, {0x0D, 0xE0}, {0x0A, 0xE0}, {0, 0xA6}}),
    same(Key::print_screen, false, {none, none, {0, 0x72}, none}),
    same(Key::f1, false, function(0x3B, 0x54, 0x5E, 0x68)),
    same(Key::f2, false, function(0x3C, 0x55, 0x5F, 0x69)),
    same(Key::f3, false, function(0x3D, 0x56, 0x60, 0x6A)),
    same(Key::f4, false, function(0x3E, 0x57, 0x61, 0x6B)),
    same(Key::f5, false, function(0x3F, 0x58, 0x62, 0x6C)),
    same(Key::f6, false, function(0x40, 0x59, 0x63, 0x6D)),
    same(Key::f7, false, function(0x41, 0x5A, 0x64, 0x6E)),
    same(Key::f8, false, function(0x42, 0x5B, 0x65, 0x6F)),
    same(Key::f9, false, function(0x43, 0x5C, 0x66, 0x70)),
    same(Key::f10, false, function(0x44, 0x5D, 0x67, 0x71)),
    same(Key::f11, false, function(0x85, 0x87, 0x89, 0x8B)),
    same(Key::f12, false, function(0x86, 0x88, 0x8A, 0x8C)),
    // The keypad's navigation keys (Num Lock off).
    same(Key::home, true, {{0, 0x47}, {0, 0x47}, {0, 0x77}, none}),
    differ(Key::up, true, {{0, 0x48}, {0, 0x48}, none, none},
           {{0, 0x48}, {0, 0x48}, {0, 0x8D}, none}),
    same(Key::page_up, true, {{0, 0x49}, {0, 0x49}, {0, 0x84}, none}),
    same(Key::left, true, {{0, 0x4B}, {0, 0x4B}, {0, 0x73}, none}),
    differ(Key::begin, true, {none, none, none, none}, {{0, 0x4C}, {0, 0x4C}, {0, 0x8F}, none}),
    same(Key::right, true, {{0, 0x4D}, {0, 0x4D}, {0, 0x74}, none}),
    same(Key::end, true, {{0, 0x4F}, {0, 0x4F}, {0, 0x75}, none}),
    differ(Key::down, true, {{0, 0x50}, {0, 0x50}, none, none},
           {{0, 0x50}, {0, 0x50}, {0, 0x91}, none}),
    same(Key::page_down, true, {{0, 0x51}, {0, 0x51}, {0, 0x76}, none}),
    differ(Key::insert, true, {{0, 0x52}, {0, 0x52}, none, none},
           {{0, 0x52}, {0, 0x52}, {0, 0x92}, none}),
    differ(Key::del, true, {{0, 0x53}, {0, 0x53}, none, none},
           {{0, 0x53}, {0, 0x53}, {0, 0x93}, none}),
    // The separate cursor and editing keys: on the 84-key keyboard they are the keypad's.
    differ(Key::home, false, {{0, 0x47}, {0, 0x47}, {0, 0x77}, none},
           {{0xE0, 0x47}, {0xE0, 0x47}, {0xE0, 0x77}, {0, 0x97}}),
    differ(Key::up, false, {{0, 0x48}, {0, 0x48}, none, none},
           {{0xE0, 0x48}, {0xE0, 0x48}, {0xE0, 0x8D}, {0, 0x98}}),
    differ(Key::page_up, false, {{0, 0x49}, {0, 0x49}, {0, 0x84}, none},
           {{0xE0, 0x49}, {0xE0, 0x49}, {0xE0, 0x84}, {0, 0x99}}),
    differ(Key::left, false, {{0, 0x4B}, {0, 0x4B}, {0, 0x73}, none},
           {{0xE0, 0x4B}, {0xE0, 0x4B}, {0xE0, 0x73}, {0, 0x9B}}),
    differ(Key::right, false, {{0, 0x4D}, {0, 0x4D}, {0, 0x74}, none},
           {{0xE0, 0x4D}, {0xE0, 0x4D}, {0xE0, 0x74}, {0, 0x9D}}),
    differ(Key::end, false, {{0, 0x4F}, {0, 0x4F}, {0, 0x75}, none},
           {{0xE0, 0x4F}, {0xE0, 0x4F}, {0xE0, 0x75}, {0, 0x9F}}),
    differ(Key::down, false, {{0, 0x50}, {0, 0x50}, none, none},
           {{0xE0, 0x50}, {0xE0, 0x50}, {0xE0, 0x91}, {0, 0xA0}}),
    differ(Key::page_down, false, {{0, 0x51}, {0, 0x51}, {0, 0x76}, none},
           {{0xE0, 0x51}, {0xE0, 0x51}, {0xE0, 0x76}, {0, 0xA1}}),
    differ(Key::insert, false, {{0, 0x52}, {0, 0x52}, none, none},
           {{0xE0, 0x52}, {0xE0, 0x52}, {0xE0, 0x92}, {0, 0xA2}}),
    differ(Key::del, false, {{0, 0x53}, {0, 0x53}, none, none},
           {{0xE0, 0x53}, {0xE0, 0x53}, {0xE0, 0x93}, {0, 0xA3}}),
    // The keypad's character keys (Num Lock on). Shift gives the navigation key, Ctrl its Ctrl
    // form; the operators have Ctrl and Alt forms of their own on the enhanced keyboard. '=' and
    // ',' are keys of other keyboards' keypads, read as the main keyboard's.
    keypad_character('0', {{'0', 0x52}, {0, 0x52}, none, none},
                     {{'0', 0x52}, {0, 0x52}, {0, 0x92}, none}),
    keypad_character('1', {{'1', 0x4F}, {0, 0x4F}, {0, 0x75}, none},
                     {{'1', 0x4F}, {0, 0x4F}, {0, 0x75}, none}),
    keypad_character('2', {{'2', 0x50}, {0, 0x50}, none, none},
                     {{'2', 0x50}, {0, 0x50}, {0, 0x91}, none}),
    keypad_character('3', {{'3', 0x51}, {0, 0x51}, {0, 0x76}, none},
                     {{'3', 0x51}, {0, 0x51}, {0, 0x76}, none}),
    keypad_character('4', {{'4', 0x4B}, {0, 0x4B}, {0, 0x73}, none},
                     {{'4', 0x4B}, {0, 0x4B}, {0, 0x73}, none}),
    keypad_character('5', {{'5', 0x4C}, none, none, none},
                     {{'5', 0x4C}, {0, 0x4C}, {0, 0x8F}, none}),
    keypad_character('6', {{'6', 0x4D}, {0, 0x4D}, {0, 0x74}, none},
                     {{'6', 0x4D}, {0, 0x4D}, {0, 0x74}, none}),
    keypad_character('7', {{'7', 0x47}, {0, 0x47}, {0, 0x77}, none},
                     {{'7', 0x47}, {0, 0x47}, {0, 0x77}, none}),
    keypad_character('8', {{'8', 0x48}, {0, 0x48}, none, none},
                     {{'8', 0x48}, {0, 0x48}, {0, 0x8D}, none}),
    keypad_character('9', {{'9', 0x49}, {0, 0x49}, {0, 0x84}, none},
                     {{'9', 0x49}, {0, 0x49}, {0, 0x84}, none}),
    keypad_character('.', {{'.', 0x53}, {0, 0x53}, none, none},
                     {{'.', 0x53}, {0, 0x53}, {0, 0x93}, none}),
    // On the 84-key keyboard '*' shares its key with PrtSc: Shift prints the screen.
    keypad_character('*', {{'*', 0x37}, none, {0, 0x72}, none},
                     {{'*', 0x37}, {'*', 0x37}, {0, 0x96}, {0, 0x37}}),
    keypad_character('-', {{'-', 0x4A}, {'-', 0x4A}, none, none},
                     {{'-', 0x4A}, {'-', 0x4A}, {0, 0x8E}, {0, 0x4A}}),
    keypad_character('+', {{'+', 0x4E}, {'+', 0x4E}, none, none},
                     {{'+', 0x4E}, {'+', 0x4E}, {0, 0x90}, {0, 0x4E}}),
    // Only the enhanced keyboard has a keypad '/'; on the other it is the main keyboard's.
    keypad_character('/', {{'/', 0x35}, {'/', 0x35}, none, none},
                     {{'/', 0xE0}, {'/', 0xE0}, {0, 0x95}, {0, 0xA4}}),
    keypad_character('=', {{'=', 0x0D}, {'=', 0x0D}, none, none},
                     {{'=', 0x0D}, {'=', 0x0D}, none, none}),
    keypad_character(',', {{',', 0x33}, {',', 0x33}, none, none},
                     {{',', 0x33}, {',', 0x33}, none, none}),
};

// A key of the main keyboard that types a character (US layout): its scan code, the characters
// without and with Shift, and the Ctrl and Alt keystrokes.
struct MainKey {
  std::uint8_t scan = 0;
  char normal = 0;
  char shifted = 0;
  Stroke ctrl;
  Stroke alt;
};

constexpr MainKey letter(char c, std::uint8_t scan) {
  return {
      scan, c, static_cast<char>(c - 0x20), {static_cast<std::uint8_t>(c & 0x1F), scan}, {0, scan}};
}
// The digit row's Alt forms have scan codes of their own, 0x78 (Alt-1) to 0x83 (Alt-=).
constexpr MainKey digit_row(char normal, char shifted, std::uint8_t scan, Stroke ctrl = none) {
  return {scan, normal, shifted, ctrl, {0, static_cast<std::uint8_t>(scan + 0x76)}};
}
constexpr MainKey punctuation(char normal, char shifted, std::uint8_t scan, Stroke ctrl = none) {
  return {scan, normal, shifted, ctrl, {0, scan}};
}

constexpr std::array main_keys = {
    digit_row('1', '!', 0x02),
    digit_row('2', '@', 0x03, {0, 0x03}),  // Ctrl-2 is the NUL key
    digit_row('3', '#', 0x04),
    digit_row('4', '$', 0x05),
    digit_row('5', '%', 0x06),
    digit_row('6', '^', 0x07, {0x1E, 0x07}),
    digit_row('7', '&', 0x08),
    digit_row('8', '*', 0x09),
    digit_row('9', '(', 0x0A),
    digit_row('0', ')', 0x0B),
    digit_row('-', '_', 0x0C, {0x1F, 0x0C}),
    digit_row('=', '+', 0x0D),
    letter('q', 0x10),
    letter('w', 0x11),
    letter('e', 0x12),
    letter('r', 0x13),
    letter('t', 0x14),
    letter('y', 0x15),
    letter('u', 0x16),
    letter('i', 0x17),
    letter('o', 0x18),
    letter('p', 0x19),
    punctuation('[', '{', 0x1A, {0x1B, 0x1A}),
    punctuation(']', '}', 0x1B, {0x1D, 0x1B}),
    letter('a', 0x1E),
    letter('s', 0x1F),
    letter('d', 0x20),
    letter('f', 0x21),
    letter('g', 0x22),
    letter('h', 0x23),
    letter('j', 0x24),
    letter('k', 0x25),
    letter('l', 0x26),
    punctuation(';', ':', 0x27),
    punctuation('\'', '"', 0x28),
    punctuation('`', '~', 0x29),
    punctuation('\\', '|', 0x2B, {0x1C, 0x2B}),
    letter('z', 0x2C),
    letter('x', 0x2D),
    letter('c', 0x2E),
    letter('v', 0x2F),
    letter('b', 0x30),
    letter('n', 0x31),
    letter('m', 0x32),
    punctuation(',', '<', 0x33),
    punctuation('.', '>', 0x34),
    punctuation('/', '?', 0x35),
    MainKey{0x39, ' ', ' ', {' ', 0x39}, {' ', 0x39}},
};

std::optional<Keystroke> keystroke(Stroke s) {
  if (!s.exists) return std::nullopt;
  return Keystroke{s.character, s.scan};
}

// Alt over Ctrl over Shift.
Stroke pick(const Strokes& s, Modifiers mods) {
  if (mods & modifier::alt) return s.alt;
  if (mods & modifier::ctrl) return s.ctrl;
  if (mods & modifier::shift) return s.shift;
  return s.plain;
}

std::optional<Keystroke> main_character(std::uint8_t c, Modifiers mods) {
  if (c < 0x20 || c >= 0x7F) {
    // Code page 437 letters, symbols and control-code glyphs: the PC types them with Alt and the
    // keypad, scan code 0, and has no Ctrl or Alt form of them.
    if (mods & (modifier::alt | modifier::ctrl)) return std::nullopt;
    return Keystroke{c, 0};
  }
  for (const MainKey& k : main_keys) {
    if (k.normal != static_cast<char>(c) && k.shifted != static_cast<char>(c)) continue;
    if (mods & modifier::alt) return keystroke(k.alt);
    if (mods & modifier::ctrl) return keystroke(k.ctrl);
    const bool shifted = (mods & modifier::shift) != 0;
    const char typed =
        shifted && k.normal == static_cast<char>(c) ? k.shifted : static_cast<char>(c);
    return Keystroke{static_cast<std::uint8_t>(typed), k.scan};
  }
  return std::nullopt;
}

}  // namespace

std::optional<Keystroke> pc_keystroke(const KeyPress& key, bool enhanced_keyboard) {
  if (key.key == Key::character && !key.keypad) return main_character(key.character, key.mods);
  // The keypad's 5 has no separate twin.
  const bool keypad = key.keypad || key.key == Key::begin;
  for (const PcKey& k : pc_keys) {
    if (k.key != key.key || k.keypad != keypad) continue;
    if (key.key == Key::character && k.character != key.character) continue;
    return keystroke(pick(enhanced_keyboard ? k.enhanced : k.legacy, key.mods));
  }
  return std::nullopt;
}

bool pc_repeats(const KeyPress& key) {
  return key.key != Key::insert;
}

}  // namespace host::keyboard
