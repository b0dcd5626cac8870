/*
 * Renders keystrokes, parser events and decoded key presses as short text that tests can compare
 * and print. An event's text is built by appending to one string, with its kind deciding which
 * fields are read, and hex and parameters formatting the numbers. A key press is written as
 * modifier prefixes, the key itself and then any action suffix. Nothing is kept between calls, so
 * the same value gives the same text.
 */
#include "tests/platform/host/keyboard/keyboard_test_support.h"

#include <array>
#include <cstdio>

namespace host {

void PrintTo(const Keystroke& key, std::ostream* os) {
  char text[16];
  std::snprintf(text, sizeof text, "(%02X,%02X)", key.character, key.scan);
  *os << text;
}

namespace keyboard {
namespace {

// Pads to two digits but does not cut wider values: 0x0D gives "0D" and 0x1F600 gives "1F600".
std::string hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

std::string parameters(const Parameters& p) {
  std::string text;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (i > 0) text += ';';
    for (std::size_t j = 0; j < p.values(i); ++j) {
      if (j > 0) text += ':';
      // The fallback -1 marks a value left empty, which prints as nothing, while an explicit 0
      // prints "0". So "1;;3" keeps its gap.
      const int value = p.sub(i, j, -1);
      if (value >= 0) text += std::to_string(value);
    }
  }
  return text;
}

}  // namespace

std::string describe(const Event& e) {
  std::string text = e.escaped ? "esc " : "";
  const auto byte = [&](std::uint8_t b) {
    text.push_back(' ');
    text.push_back(static_cast<char>(b));
  };
  const auto sequence = [&](const char* name) {
    text += name;
    // Zero means that the marker or intermediate is absent; the final byte is written regardless.
    // ESC [ ? 25 $ x becomes "csi ? 25 $ x".
    if (e.marker != 0) byte(e.marker);
    if (e.params.size() > 0) {
      text.push_back(' ');
      text += parameters(e.params);
    }
    if (e.intermediate != 0) byte(e.intermediate);
    byte(e.final_byte);
  };
  switch (e.kind) {
    case EventKind::character:
      text += "chr ";
      return text + hex(e.code_point);
    case EventKind::csi:
      sequence("csi");
      return text;
    case EventKind::ss3:
      sequence("ss3");
      return text;
    case EventKind::csi_bracket:
      text += "bracket";
      byte(e.final_byte);
      return text;
    case EventKind::cursor_report:
      text += "cursor ";
      return text + parameters(e.params);
    case EventKind::kitty_flags:
      text += "kitty ";
      return text + parameters(e.params);
    case EventKind::device_attributes:
      return text + "attributes";
    case EventKind::mode_report:
      text += "mode ";
      return text + parameters(e.params);
  }
  return text + "?";
}

std::string describe(const KeyPress& k) {
  // Indexed by the numeric value of Key, so the order must follow that enum. The index is not
  // checked: a key beyond the list would read past its end.
  static constexpr std::array<const char*, 29> names = {
      "chr",   "enter", "tab",  "backspace", "esc", "home", "up",  "pgup", "left", "begin",
      "right", "end",   "down", "pgdn",      "ins", "del",  "f1",  "f2",   "f3",   "f4",
      "f5",    "f6",    "f7",   "f8",        "f9",  "f10",  "f11", "f12",  "prtsc"};
  std::string text;
  if (k.mods & modifier::ctrl) text += "ctrl+";
  if (k.mods & modifier::alt) text += "alt+";
  if (k.mods & modifier::shift) text += "shift+";
  if (k.keypad) text += "kp ";
  if (k.key == Key::character) {
    // Space and DEL fall outside the range, so they show as "chr 20" and "chr 7F" instead of being
    // invisible in a message.
    const bool printable = k.character > 0x20 && k.character < 0x7F;
    if (printable) {
      text.push_back(static_cast<char>(k.character));
    } else {
      text += "chr ";
      text += hex(k.character);
    }
  } else {
    text += names[static_cast<std::size_t>(k.key)];
  }
  if (k.action == KeyAction::repeat) text += " repeat";
  if (k.action == KeyAction::release) text += " release";
  return text;
}

}  // namespace keyboard
}  // namespace host
