#include "platform/host/keyboard/terminal_keys.h"

#include "platform/host/cp437.h"

namespace host::keyboard {
namespace {

using modifier::alt;
using modifier::ctrl;
using modifier::shift;

constexpr TerminalKey csi(std::uint8_t final_byte, Key key, Modifiers mods = modifier::none) {
  return {Form::csi, final_byte, any_number, key, 0, mods, false};
}
constexpr TerminalKey csi_keypad(std::uint8_t final_byte, Key key) {
  return {Form::csi, final_byte, any_number, key, 0, modifier::none, true};
}
constexpr TerminalKey tilde(int number, Key key, Modifiers mods = modifier::none) {
  return {Form::csi, '~', number, key, 0, mods, false};
}
constexpr TerminalKey ss3(std::uint8_t final_byte, Key key, Modifiers mods = modifier::none) {
  return {Form::ss3, final_byte, any_number, key, 0, mods, false};
}
constexpr TerminalKey ss3_keypad(std::uint8_t final_byte, char character) {
  return {
      Form::ss3,      final_byte, any_number, Key::character, static_cast<std::uint8_t>(character),
      modifier::none, true};
}
constexpr TerminalKey kitty(int number, Key key) {
  return {Form::csi, 'u', number, key, 0, modifier::none, false};
}
constexpr TerminalKey kitty_keypad(int number, Key key, char character = 0) {
  return {Form::csi, 'u', number, key, static_cast<std::uint8_t>(character), modifier::none, true};
}

// xterm in normal cursor mode (and every terminal that follows it: VTE, tmux, screen, kitty). F1-F4
// come as CSI 1 ; m P to S with modifiers, SS3 P to S without; CSI Z is the back-tab.
constexpr std::array xterm_csi_keys = {
    csi('A', Key::up),           csi('B', Key::down), csi('C', Key::right),
    csi('D', Key::left),         csi('H', Key::home), csi('F', Key::end),
    csi_keypad('E', Key::begin), csi('P', Key::f1),   csi('Q', Key::f2),
    csi('R', Key::f3),           csi('S', Key::f4),   csi('Z', Key::tab, shift),
    tilde(2, Key::insert),       tilde(3, Key::del),  tilde(5, Key::page_up),
    tilde(6, Key::page_down),    tilde(15, Key::f5),  tilde(17, Key::f6),
    tilde(18, Key::f7),          tilde(19, Key::f8),  tilde(20, Key::f9),
    tilde(21, Key::f10),         tilde(23, Key::f11), tilde(24, Key::f12),
};

// xterm in application cursor and keypad modes: SS3, the keypad's keys as ESC O j to ESC O y.
constexpr std::array xterm_ss3_keys = {
    ss3('A', Key::up),
    ss3('B', Key::down),
    ss3('C', Key::right),
    ss3('D', Key::left),
    ss3('H', Key::home),
    ss3('F', Key::end),
    TerminalKey{Form::ss3, 'E', any_number, Key::begin, 0, modifier::none, true},
    ss3('P', Key::f1),
    ss3('Q', Key::f2),
    ss3('R', Key::f3),
    ss3('S', Key::f4),
    TerminalKey{Form::ss3, 'M', any_number, Key::enter, 0, modifier::none, true},
    ss3_keypad('j', '*'),
    ss3_keypad('k', '+'),
    ss3_keypad('l', ','),
    ss3_keypad('m', '-'),
    ss3_keypad('n', '.'),
    ss3_keypad('o', '/'),
    ss3_keypad('p', '0'),
    ss3_keypad('q', '1'),
    ss3_keypad('r', '2'),
    ss3_keypad('s', '3'),
    ss3_keypad('t', '4'),
    ss3_keypad('u', '5'),
    ss3_keypad('v', '6'),
    ss3_keypad('w', '7'),
    ss3_keypad('x', '8'),
    ss3_keypad('y', '9'),
    ss3_keypad('X', '='),
};

// VTE sends xterm's sequences; older versions put the modifier into SS3 (ESC O 1 ; 5 P, ESC O 5 P),
// which the SS3 rule reads. Nothing of its own yet.
constexpr std::array<TerminalKey, 0> vte_keys = {};

// tmux and GNU screen: the VT220's Home and End.
constexpr std::array tmux_keys = {tilde(1, Key::home), tilde(4, Key::end)};
constexpr std::array screen_keys = {tilde(1, Key::home), tilde(4, Key::end)};

// The Linux console: F1-F5 as ESC [ [ A-E, the keypad's 5 as CSI G, back-tab as ESC TAB.
constexpr std::array linux_console_keys = {
    TerminalKey{Form::csi_bracket, 'A', any_number, Key::f1},
    TerminalKey{Form::csi_bracket, 'B', any_number, Key::f2},
    TerminalKey{Form::csi_bracket, 'C', any_number, Key::f3},
    TerminalKey{Form::csi_bracket, 'D', any_number, Key::f4},
    TerminalKey{Form::csi_bracket, 'E', any_number, Key::f5},
    csi_keypad('G', Key::begin),
    TerminalKey{Form::escaped_byte, '\t', any_number, Key::tab, 0, shift},
    tilde(1, Key::home),
    tilde(4, Key::end),
};

// rxvt: Home and End as CSI 7 ~ and 8 ~, F1-F4 as CSI 11 ~ to 14 ~, Shift-F3 to Shift-F10 as the
// VT220's F13-F20, Shift with the arrows as CSI a-d, Ctrl as SS3 a-d. CSI n $, n ^ and n @ are
// the key of CSI n ~ with Shift, Ctrl and both (rxvt_modifier_finals).
constexpr std::array rxvt_keys = {
    tilde(7, Key::home),        tilde(8, Key::end),          tilde(11, Key::f1),
    tilde(12, Key::f2),         tilde(13, Key::f3),          tilde(14, Key::f4),
    tilde(25, Key::f3, shift),  tilde(26, Key::f4, shift),   tilde(28, Key::f5, shift),
    tilde(29, Key::f6, shift),  tilde(31, Key::f7, shift),   tilde(32, Key::f8, shift),
    tilde(33, Key::f9, shift),  tilde(34, Key::f10, shift),  csi('a', Key::up, shift),
    csi('b', Key::down, shift), csi('c', Key::right, shift), csi('d', Key::left, shift),
    ss3('a', Key::up, ctrl),    ss3('b', Key::down, ctrl),   ss3('c', Key::right, ctrl),
    ss3('d', Key::left, ctrl),
};

struct ModifierFinal {
  std::uint8_t final_byte = 0;
  Modifiers mods = modifier::none;
};
constexpr std::array<ModifierFinal, 3> rxvt_modifier_finals = {
    {{'$', shift}, {'^', ctrl}, {'@', ctrl | shift}}};

// The kitty keyboard protocol's CSI number u: the keys below 32 and 127 by their C0 code, the
// keypad's own numbers (KP_0 57399 to KP_BEGIN 57427, which also comes as CSI 57427 ~).
constexpr std::array kitty_keys = {
    kitty(27, Key::escape),
    kitty(13, Key::enter),
    kitty(9, Key::tab),
    kitty(127, Key::backspace),
    kitty(57361, Key::print_screen),
    kitty_keypad(57399, Key::character, '0'),
    kitty_keypad(57400, Key::character, '1'),
    kitty_keypad(57401, Key::character, '2'),
    kitty_keypad(57402, Key::character, '3'),
    kitty_keypad(57403, Key::character, '4'),
    kitty_keypad(57404, Key::character, '5'),
    kitty_keypad(57405, Key::character, '6'),
    kitty_keypad(57406, Key::character, '7'),
    kitty_keypad(57407, Key::character, '8'),
    kitty_keypad(57408, Key::character, '9'),
    kitty_keypad(57409, Key::character, '.'),
    kitty_keypad(57410, Key::character, '/'),
    kitty_keypad(57411, Key::character, '*'),
    kitty_keypad(57412, Key::character, '-'),
    kitty_keypad(57413, Key::character, '+'),
    kitty_keypad(57414, Key::enter),
    kitty_keypad(57415, Key::character, '='),
    kitty_keypad(57416, Key::character, ','),
    kitty_keypad(57417, Key::left),
    kitty_keypad(57418, Key::right),
    kitty_keypad(57419, Key::up),
    kitty_keypad(57420, Key::down),
    kitty_keypad(57421, Key::page_up),
    kitty_keypad(57422, Key::page_down),
    kitty_keypad(57423, Key::home),
    kitty_keypad(57424, Key::end),
    kitty_keypad(57425, Key::insert),
    kitty_keypad(57426, Key::del),
    kitty_keypad(57427, Key::begin),
    TerminalKey{Form::csi, '~', 57427, Key::begin, 0, modifier::none, true},
};

// The bytes below 32 as every terminal sends them: Ctrl with a letter or symbol, and the keys that
// have a control code of their own. DEL is Backspace.
constexpr KeyPress control(char character) {
  return {Key::character, static_cast<std::uint8_t>(character), ctrl, false, KeyAction::press};
}
constexpr KeyPress control_key(Key key) {
  return {key, 0, modifier::none, false, KeyAction::press};
}
constexpr std::array<KeyPress, 32> control_bytes = {
    control('2'),  // NUL: Ctrl-2 (also Ctrl-Space and Ctrl-@)
    control('a'),
    control('b'),
    control('c'),
    control('d'),
    control('e'),
    control('f'),
    control('g'),
    control_key(Key::backspace),  // BS: Backspace where DEL is not, Ctrl-H, Ctrl-Backspace
    control_key(Key::tab),
    control_key(Key::enter),  // LF: Enter where CR is not, Ctrl-J, tmux's keypad Enter
    control('k'),
    control('l'),
    control_key(Key::enter),  // CR
    control('n'),
    control('o'),
    control('p'),
    control('q'),
    control('r'),
    control('s'),
    control('t'),
    control('u'),
    control('v'),
    control('w'),
    control('x'),
    control('y'),
    control('z'),
    control_key(Key::escape),  // after the lone-Esc wait
    control('\\'),
    control(']'),
    control('^'),  // also Ctrl-6 and Ctrl-~
    control('_'),  // also Ctrl-/, Ctrl-7 and Ctrl--
};
constexpr KeyPress del_byte = control_key(Key::backspace);

constexpr std::array<std::span<const TerminalKey>, 8> tables = {
    xterm_csi_keys, xterm_ss3_keys,     vte_keys,  tmux_keys,
    screen_keys,    linux_console_keys, rxvt_keys, kitty_keys,
};

std::optional<KeyPress> find(Form form, std::uint8_t final_byte, int number) {
  for (const std::span<const TerminalKey> table : tables) {
    for (const TerminalKey& k : table) {
      if (k.form == form && k.final_byte == final_byte && k.number == number) {
        return KeyPress{k.key, k.character, k.mods, k.keypad, KeyAction::press};
      }
    }
  }
  return std::nullopt;
}

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8; kitty's adds Hyper 16, Meta
// 32 and the lock keys, and calls 8 Super. Meta and Super count as Alt; Hyper and the locks are
// ignored.
Modifiers modifiers(int parameter) {
  if (parameter < 2) return modifier::none;
  const int bits = parameter - 1;
  Modifiers mods = modifier::none;
  if (bits & 1) mods |= shift;
  if (bits & (2 | 8 | 32)) mods |= alt;
  if (bits & 4) mods |= ctrl;
  return mods;
}

// kitty's event type, the sub-parameter of the modifiers: 1 press, 2 repeat, 3 release.
KeyAction action(const Parameters& p) {
  switch (p.sub(1, 1, 1)) {
    case 2:
      return KeyAction::repeat;
    case 3:
      return KeyAction::release;
    default:
      return KeyAction::press;
  }
}

std::optional<KeyPress> character_key(char32_t code_point) {
  if (code_point < 0x20) return control_bytes[code_point];
  if (code_point == 0x7F) return del_byte;
  if (code_point < 0x7F) {
    return KeyPress{Key::character, static_cast<std::uint8_t>(code_point), modifier::none, false,
                    KeyAction::press};
  }
  if (const auto byte = unicode_to_cp437(code_point)) {
    return KeyPress{Key::character, *byte, modifier::none, false, KeyAction::press};
  }
  return std::nullopt;
}

// kitty's CSI number u (and xterm's CSI 27 ; m ; number ~): a key of the kitty table, or the
// Unicode character of an unmodified key. The private use area holds kitty's other functional
// keys (F13 and up, media keys, the modifier keys alone), which the PC does not have.
std::optional<KeyPress> unicode_key(int number) {
  if (const auto key = find(Form::csi, 'u', number)) return key;
  const bool private_use = number >= 0xE000 && number <= 0xF8FF;
  if (number < 0x20 || number == 0x7F || private_use) return std::nullopt;
  return character_key(static_cast<char32_t>(number));
}

std::optional<KeyPress> csi_key(const Event& e) {
  if (e.marker != 0 || e.intermediate != 0) return std::nullopt;  // mouse reports, other replies
  const Parameters& p = e.params;
  std::optional<KeyPress> key;
  Modifiers mods = modifier::none;
  if (e.final_byte == '~' && p.get(0, 0) == 27 && p.size() >= 3) {  // xterm's modifyOtherKeys
    key = unicode_key(p.get(2, 0));
    mods = modifiers(p.get(1, 1));
  } else if (e.final_byte == 'u') {
    key = unicode_key(p.get(0, 0));
    mods = modifiers(p.get(1, 1));
  } else if (e.final_byte == '~') {
    key = find(Form::csi, '~', p.get(0, 0));
    mods = modifiers(p.get(1, 1));
  } else {
    for (const ModifierFinal& f : rxvt_modifier_finals) {
      if (f.final_byte == e.final_byte) {
        key = find(Form::csi, '~', p.get(0, 0));
        mods = f.mods;
      }
    }
    if (!key) {
      // CSI 1 ; m X, and the older CSI m X.
      key = find(Form::csi, e.final_byte, any_number);
      mods = modifiers(p.size() >= 2 ? p.get(1, 1) : p.get(0, 1));
    }
  }
  if (!key) return std::nullopt;
  key->mods |= mods;
  key->action = action(p);
  return key;
}

std::optional<KeyPress> ss3_key(const Event& e) {
  if (e.intermediate != 0) return std::nullopt;
  std::optional<KeyPress> key = find(Form::ss3, e.final_byte, any_number);
  if (!key) return std::nullopt;
  // Some terminals put a modifier parameter into SS3 (ESC O 5 A, ESC O 1 ; 2 P).
  const std::size_t n = e.params.size();
  if (n > 0) key->mods |= modifiers(e.params.get(n - 1, 1));
  return key;
}

}  // namespace

std::span<const std::span<const TerminalKey>> terminal_tables() {
  return tables;
}

std::optional<KeyPress> terminal_key(const Event& event) {
  std::optional<KeyPress> key;
  switch (event.kind) {
    case EventKind::character:
      if (event.escaped && event.code_point < 0x80) {
        // A few terminals send a key of their own as ESC and a byte.
        if (auto own =
                find(Form::escaped_byte, static_cast<std::uint8_t>(event.code_point), any_number)) {
          return own;
        }
      }
      key = character_key(event.code_point);
      break;
    case EventKind::csi:
      key = csi_key(event);
      break;
    case EventKind::ss3:
      key = ss3_key(event);
      break;
    case EventKind::csi_bracket:
      key = find(Form::csi_bracket, event.final_byte, any_number);
      break;
    default:
      return std::nullopt;  // the terminal's replies
  }
  if (key && event.escaped) key->mods |= alt;
  return key;
}

}  // namespace host::keyboard
