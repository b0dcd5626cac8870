#pragma once
// The second layer of the keyboard decoder: which key a terminal means by an event. The sequences
// are data, one table per terminal family; the rules that apply to every table (the xterm modifier
// parameter, the kitty event type, an ESC prefix for Alt, kitty's Unicode key numbers) are code.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/host/keyboard/key.h"
#include "platform/host/keyboard/parser.h"

namespace host::keyboard {

// The shape of a key's sequence. `number` is the first parameter where it names the key (CSI n ~,
// CSI n u, and rxvt's CSI n $, CSI n ^, CSI n @, which the tables list under '~'); any_number where
// the final byte alone does (CSI 1 ; m A, SS3 P, ESC [ [ A) or for a byte after ESC.
enum class Form : std::uint8_t { csi, ss3, csi_bracket, escaped_byte };
constexpr int any_number = -1;

struct TerminalKey {
  Form form = Form::csi;
  std::uint8_t final_byte = 0;  // the final byte, or the byte after ESC
  int number = any_number;
  Key key = Key::character;
  std::uint8_t character = 0;       // for Key::character
  Modifiers mods = modifier::none;  // given by the sequence itself, beyond its modifier parameter
  bool keypad = false;
};

// The tables, in the order they are searched. A sequence appears in one table only, or in several
// with one meaning.
std::span<const std::span<const TerminalKey>> terminal_tables();

// The key a terminal means by `event`, or nullopt for an event that is no key (an unknown sequence,
// a mouse report, a paste marker, a character code page 437 lacks).
std::optional<KeyPress> terminal_key(const Event& event);

}  // namespace host::keyboard
