// The key matrix: every key a terminal can send, in each terminal's encoding, with the modifiers
// where the terminal sends something distinct, decoded for the 84-key and the 101-key keyboard and
// compared with the PC's keystroke and what the run time's classification makes of it. The
// classification and the decoder are the same code in KOLVEX and ZANDRY, so this holds for both.
//
// The PC's side is written out here on its own: per key, the keystroke plain, with Shift, Ctrl and
// Alt, each as kind:character/scan, the kind being what classify_keystroke must say (K a key
// without character, C a character key, I an ignored key), or "-" where the PC gives nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/host/keyboard/keyboard_test_support.h"
#include "platform/host/keyboard/decoder.h"
#include "runtime/keyboard.h"

namespace host::keyboard {
namespace {

using modifier::alt;
using modifier::ctrl;
using modifier::shift;

struct Expected {
  std::optional<Keystroke> keystroke;
  char kind = '-';  // K, C, I, or '-' for no keystroke
};

// "K00/3B" and the like.
Expected parse_cell(const std::string& cell) {
  if (cell == "-") return {};
  unsigned c = 0;
  unsigned s = 0;
  std::sscanf(cell.c_str() + 1, "%2X/%2X", &c, &s);
  return {Keystroke{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(s)}, cell[0]};
}

// Four cells: plain, Shift, Ctrl, Alt.
struct Column {
  Expected plain, shifted, control, alternate;
};
Column parse_column(const std::string& text) {
  std::istringstream in(text);
  std::string a, b, c, d;
  in >> a >> b >> c >> d;
  return {parse_cell(a), parse_cell(b), parse_cell(c), parse_cell(d)};
}

struct PcKey {
  Column legacy;
  Column enhanced;
};

// The PC's keys that are not characters of the main keyboard. "=" for the enhanced keyboard: the
// same as the 84-key one.
const std::map<std::string, PcKey>& pc_keys() {
  static const std::map<std::string, PcKey> keys = [] {
    const std::pair<const char*, std::pair<const char*, const char*>> rows[] = {
        {"esc", {"C1B/01 C1B/01 C1B/01 I00/01", "="}},
        {"bs", {"C08/0E C08/0E C7F/0E I00/0E", "="}},
        {"tab", {"C09/0F K00/0F - -", "C09/0F K00/0F I00/94 I00/A5"}},
        {"enter", {"C0D/1C C0D/1C C0A/1C I00/1C", "="}},
        {"kp_enter", {"C0D/1C C0D/1C C0A/1C I00/1C", "C0D/E0 C0D/E0 C0A/E0 I00/A6"}},
        {"prtsc", {"- - K00/72 -", "="}},
        {"f1", {"K00/3B K00/54 K00/5E K00/68", "="}},
        {"f2", {"K00/3C K00/55 K00/5F K00/69", "="}},
        {"f3", {"K00/3D K00/56 K00/60 K00/6A", "="}},
        {"f4", {"K00/3E K00/57 K00/61 K00/6B", "="}},
        {"f5", {"K00/3F K00/58 K00/62 K00/6C", "="}},
        {"f6", {"K00/40 K00/59 K00/63 K00/6D", "="}},
        {"f7", {"K00/41 K00/5A K00/64 K00/6E", "="}},
        {"f8", {"K00/42 K00/5B K00/65 K00/6F", "="}},
        {"f9", {"K00/43 K00/5C K00/66 K00/70", "="}},
        {"f10", {"K00/44 K00/5D K00/67 K00/71", "="}},
        {"f11", {"K00/85 K00/87 K00/89 K00/8B", "="}},
        {"f12", {"K00/86 K00/88 K00/8A K00/8C", "="}},
        // The separate cursor and editing keys; the 84-key keyboard has only the keypad's.
        {"home", {"K00/47 K00/47 K00/77 -", "KE0/47 KE0/47 KE0/77 I00/97"}},
        {"up", {"K00/48 K00/48 - -", "KE0/48 KE0/48 IE0/8D I00/98"}},
        {"pgup", {"K00/49 K00/49 K00/84 -", "KE0/49 KE0/49 KE0/84 I00/99"}},
        {"left", {"K00/4B K00/4B K00/73 -", "KE0/4B KE0/4B KE0/73 I00/9B"}},
        {"right", {"K00/4D K00/4D K00/74 -", "KE0/4D KE0/4D KE0/74 I00/9D"}},
        {"end", {"K00/4F K00/4F K00/75 -", "KE0/4F KE0/4F KE0/75 I00/9F"}},
        {"down", {"K00/50 K00/50 - -", "KE0/50 KE0/50 IE0/91 I00/A0"}},
        {"pgdn", {"K00/51 K00/51 K00/76 -", "KE0/51 KE0/51 KE0/76 I00/A1"}},
        {"ins", {"K00/52 K00/52 - -", "KE0/52 KE0/52 IE0/92 I00/A2"}},
        {"del", {"K00/53 K00/53 - -", "KE0/53 KE0/53 IE0/93 I00/A3"}},
        // The keypad without Num Lock. Alt with a keypad key composes a character code.
        {"kp_home", {"K00/47 K00/47 K00/77 -", "="}},
        {"kp_up", {"K00/48 K00/48 - -", "K00/48 K00/48 I00/8D -"}},
        {"kp_pgup", {"K00/49 K00/49 K00/84 -", "="}},
        {"kp_left", {"K00/4B K00/4B K00/73 -", "="}},
        {"kp_begin", {"- - - -", "I00/4C I00/4C I00/8F -"}},
        {"kp_right", {"K00/4D K00/4D K00/74 -", "="}},
        {"kp_end", {"K00/4F K00/4F K00/75 -", "="}},
        {"kp_down", {"K00/50 K00/50 - -", "K00/50 K00/50 I00/91 -"}},
        {"kp_pgdn", {"K00/51 K00/51 K00/76 -", "="}},
        {"kp_ins", {"K00/52 K00/52 - -", "K00/52 K00/52 I00/92 -"}},
        {"kp_del", {"K00/53 K00/53 - -", "K00/53 K00/53 I00/93 -"}},
        // The keypad with Num Lock: Shift gives the navigation key, Ctrl its Ctrl form.
        {"kp0", {"C30/52 K00/52 - -", "C30/52 K00/52 I00/92 -"}},
        {"kp1", {"C31/4F K00/4F K00/75 -", "="}},
        {"kp2", {"C32/50 K00/50 - -", "C32/50 K00/50 I00/91 -"}},
        {"kp3", {"C33/51 K00/51 K00/76 -", "="}},
        {"kp4", {"C34/4B K00/4B K00/73 -", "="}},
        {"kp5", {"C35/4C - - -", "C35/4C I00/4C I00/8F -"}},
        {"kp6", {"C36/4D K00/4D K00/74 -", "="}},
        {"kp7", {"C37/47 K00/47 K00/77 -", "="}},
        {"kp8", {"C38/48 K00/48 - -", "C38/48 K00/48 I00/8D -"}},
        {"kp9", {"C39/49 K00/49 K00/84 -", "="}},
        {"kp.", {"C2E/53 K00/53 - -", "C2E/53 K00/53 I00/93 -"}},
        {"kp*", {"C2A/37 - K00/72 -", "C2A/37 C2A/37 I00/96 I00/37"}},
        {"kp-", {"C2D/4A C2D/4A - -", "C2D/4A C2D/4A I00/8E I00/4A"}},
        {"kp+", {"C2B/4E C2B/4E - -", "C2B/4E C2B/4E I00/90 I00/4E"}},
        {"kp/", {"C2F/35 C2F/35 - -", "C2F/E0 C2F/E0 I00/95 I00/A4"}},
        {"kp=", {"C3D/0D C3D/0D - -", "="}},
        {"kp,", {"C2C/33 C2C/33 - -", "="}},
    };
    std::map<std::string, PcKey> table;
    for (const auto& [name, columns] : rows) {
      const Column legacy = parse_column(columns.first);
      const std::string enhanced = columns.second;
      table[name] = {legacy, enhanced == "=" ? legacy : parse_column(enhanced)};
    }
    // The main keyboard (US layout), both keyboards alike: Shift gives the shifted character, Ctrl
    // the control code where the PC has one, Alt the key's scan code (the digit row's own codes
    // 78h-83h; with punctuation an ignored key).
    struct Row {
      const char* normal;
      const char* shifted;
      std::uint8_t first_scan;
    };
    const Row rows_of_keys[] = {
        {"1234567890-=", "!@#$%^&*()_+", 0x02},  {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
        {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E}, {"\\", "|", 0x2B},
        {"zxcvbnm,./", "ZXCVBNM<>?", 0x2C},      {" ", " ", 0x39}};
    const std::map<char, const char*> control_codes = {
        {'2', "K00/03"}, {'6', "C1E/07"},  {'-', "C1F/0C"}, {'[', "C1B/1A"},
        {']', "C1D/1B"}, {'\\', "C1C/2B"}, {' ', "C20/39"}};
    for (const Row& row : rows_of_keys) {
      for (std::size_t i = 0; row.normal[i] != 0; ++i) {
        const char c = row.normal[i];
        const auto scan = static_cast<unsigned>(row.first_scan + i);
        const bool is_letter = c >= 'a' && c <= 'z';
        const auto cell = [](char kind, unsigned character, unsigned scan_code) {
          char text[16];
          std::snprintf(text, sizeof text, "%c%02X/%02X", kind, character, scan_code);
          return std::string(text);
        };
        std::string control = "-";
        if (is_letter) control = cell('C', static_cast<unsigned>(c & 0x1F), scan);
        if (const auto it = control_codes.find(c); it != control_codes.end()) control = it->second;
        std::string alternate = cell('I', 0, scan);
        if (is_letter) alternate = cell('K', 0, scan);
        if (row.first_scan == 0x02) alternate = cell('K', 0, scan + 0x76);
        if (c == ' ') alternate = "C20/39";
        const Column column{parse_cell(cell('C', static_cast<unsigned char>(c), scan)),
                            parse_cell(cell('C', static_cast<unsigned char>(row.shifted[i]), scan)),
                            parse_cell(control), parse_cell(alternate)};
        table[std::string(1, c)] = {column, column};
      }
    }
    return table;
  }();
  return keys;
}

// What the PC gives for `key` with `mods`: Alt over Ctrl over Shift.
Expected pc(const std::string& key, Modifiers mods, bool enhanced) {
  const auto it = pc_keys().find(key);
  EXPECT_NE(it, pc_keys().end()) << key;
  if (it == pc_keys().end()) return {};
  const Column& c = enhanced ? it->second.enhanced : it->second.legacy;
  if (mods & alt) return c.alternate;
  if (mods & ctrl) return c.control;
  if (mods & shift) return c.shifted;
  return c.plain;
}

// One thing a terminal sends: its bytes, the key it means and the modifiers. `key` "" means no
// key at all (a release, a repeat the PC would not make).
struct Sent {
  std::string bytes;
  std::string key;
  Modifiers mods = modifier::none;
};
using Sends = std::vector<Sent>;

// xterm's modifier parameter for `mods`, and the combinations a terminal with it sends.
int parameter(Modifiers mods) {
  return 1 + ((mods & shift) ? 1 : 0) + ((mods & alt) ? 2 : 0) + ((mods & ctrl) ? 4 : 0);
}
constexpr Modifiers all_mods[] = {modifier::none, shift,        alt,        shift | alt,
                                  ctrl,           shift | ctrl, alt | ctrl, shift | alt | ctrl};

const std::string esc = "\x1B";
const std::string csi = "\x1B[";
const std::string ss3 = "\x1BO";

struct Letter {
  char final_byte;
  const char* key;
};
constexpr Letter cursor_letters[] = {{'A', "up"},   {'B', "down"}, {'C', "right"},
                                     {'D', "left"}, {'H', "home"}, {'F', "end"}};
constexpr Letter function_letters[] = {{'P', "f1"}, {'Q', "f2"}, {'R', "f3"}, {'S', "f4"}};
struct Number {
  int number;
  const char* key;
};
constexpr Number editing_numbers[] = {{2, "ins"}, {3, "del"}, {5, "pgup"}, {6, "pgdn"}};
constexpr Number function_numbers[] = {{15, "f5"}, {17, "f6"},  {18, "f7"},  {19, "f8"},
                                       {20, "f9"}, {21, "f10"}, {23, "f11"}, {24, "f12"}};
// The VT220's F13 to F20, which the Linux console and rxvt send for Shift-F3 to Shift-F10.
constexpr Number shifted_function_numbers[] = {{25, "f3"}, {26, "f4"}, {28, "f5"}, {29, "f6"},
                                               {31, "f7"}, {32, "f8"}, {33, "f9"}, {34, "f10"}};
// The keypad in application mode: ESC O and these letters, for every terminal that has it.
constexpr Letter keypad_letters[] = {
    {'p', "kp0"}, {'q', "kp1"}, {'r', "kp2"}, {'s', "kp3"},      {'t', "kp4"}, {'u', "kp5"},
    {'v', "kp6"}, {'w', "kp7"}, {'x', "kp8"}, {'y', "kp9"},      {'n', "kp."}, {'j', "kp*"},
    {'m', "kp-"}, {'k', "kp+"}, {'o', "kp/"}, {'M', "kp_enter"}, {'X', "kp="}, {'l', "kp,"}};

// CSI n ~ for each of `numbers`, unmodified.
void add_tildes(Sends& s, std::span<const Number> numbers) {
  for (const Number& n : numbers) s.push_back({csi + std::to_string(n.number) + "~", n.key});
}

std::string with_parameter(const std::string& head, Modifiers mods, char final_byte) {
  return head + std::to_string(parameter(mods)) + final_byte;
}

// The keys every terminal sends alike: text, the control bytes, Alt as an ESC prefix.
Sends common() {
  Sends s;
  for (char c = 0x20; c < 0x7F; ++c) {
    const std::string text(1, c);
    if (pc_keys().count(text) != 0) {
      s.push_back({text, text});
    } else {
      // A shifted character: the key that types it, with Shift.
      for (const auto& [name, key] : pc_keys()) {
        if (name.size() == 1 && key.legacy.shifted.keystroke &&
            key.legacy.shifted.keystroke->character == static_cast<std::uint8_t>(c)) {
          s.push_back({text, name, shift});
        }
      }
    }
  }
  for (char c = 'a'; c <= 'z'; ++c) {
    s.push_back({esc + c, std::string(1, c), alt});
    // Ctrl-H, I, J and M are the bytes of Backspace, Tab and Enter, read as those keys.
    if (c == 'h' || c == 'i' || c == 'j' || c == 'm') continue;
    s.push_back({std::string(1, static_cast<char>(c & 0x1F)), std::string(1, c), ctrl});
    s.push_back({esc + static_cast<char>(c & 0x1F), std::string(1, c), alt | ctrl});
  }
  for (const char c : std::string("1234567890-=[]\\;'`,./ ")) {
    s.push_back({esc + c, std::string(1, c), alt});
  }
  s.push_back({std::string(1, '\0'), "2", ctrl});
  s.push_back({"\x1C", "\\", ctrl});
  s.push_back({"\x1D", "]", ctrl});
  s.push_back({"\x1E", "6", ctrl});
  s.push_back({"\x1F", "-", ctrl});
  s.push_back({"\r", "enter"});
  s.push_back({"\n", "enter"});
  s.push_back({esc + "\r", "enter", alt});
  s.push_back({"\t", "tab"});
  s.push_back({"\x7F", "bs"});
  s.push_back({"\x08", "bs"});
  s.push_back({esc + "\x7F", "bs", alt});
  s.push_back({esc, "esc"});
  s.push_back({esc + esc, "esc", alt});
  // Code page 437 characters typed as Unicode, the control codes' glyphs among them.
  s.push_back({"\xC3\xA9", "chr82"});
  s.push_back({"\xE2\x98\xBA", "chr01"});
  s.push_back({"\xE2\x8C\x82", "chr7F"});
  s.push_back({"\xC2\xB2", "chrFD"});
  s.push_back({esc + "\xC3\xA9", "chr82", alt});
  return s;
}

Sends xterm_csi() {
  Sends s;
  for (const Modifiers m : all_mods) {
    for (const Letter& l : cursor_letters) {
      s.push_back(
          {m == 0 ? csi + l.final_byte : with_parameter(csi + "1;", m, l.final_byte), l.key, m});
    }
    for (const Letter& l : function_letters) {
      if (m != 0) s.push_back({with_parameter(csi + "1;", m, l.final_byte), l.key, m});
    }
    for (const Number& n : editing_numbers) {
      const std::string head = csi + std::to_string(n.number);
      s.push_back({m == 0 ? head + "~" : with_parameter(head + ";", m, '~'), n.key, m});
    }
    for (const Number& n : function_numbers) {
      const std::string head = csi + std::to_string(n.number);
      s.push_back({m == 0 ? head + "~" : with_parameter(head + ";", m, '~'), n.key, m});
    }
    s.push_back({m == 0 ? csi + "E" : with_parameter(csi + "1;", m, 'E'), "kp_begin", m});
  }
  s.push_back({csi + "Z", "tab", shift});
  s.push_back({csi + "1;5Z", "tab", ctrl | shift});
  // modifyOtherKeys: the keys whose Ctrl forms have no control code.
  s.push_back({csi + "27;5;13~", "enter", ctrl});
  s.push_back({csi + "27;5;9~", "tab", ctrl});
  s.push_back({csi + "27;5;49~", "1", ctrl});
  s.push_back({csi + "27;6;97~", "a", ctrl | shift});
  return s;
}

Sends xterm_ss3() {
  Sends s;
  for (const Letter& l : cursor_letters) s.push_back({ss3 + l.final_byte, l.key});
  for (const Letter& l : function_letters) s.push_back({ss3 + l.final_byte, l.key});
  s.push_back({ss3 + "E", "kp_begin"});
  for (const Modifiers m : all_mods) {
    for (const Letter& l : keypad_letters) {
      const std::string bytes =
          m == 0 ? ss3 + l.final_byte : ss3 + std::to_string(parameter(m)) + l.final_byte;
      s.push_back({bytes, l.key, m});
    }
  }
  return s;
}

// Older VTE and Konsole: the modifier inside SS3.
Sends vte() {
  Sends s;
  for (const Modifiers m : all_mods) {
    if (m == 0) continue;
    for (const Letter& l : function_letters) {
      s.push_back({with_parameter(ss3 + "1;", m, l.final_byte), l.key, m});
      s.push_back({ss3 + std::to_string(parameter(m)) + l.final_byte, l.key, m});
    }
    for (const Letter& l : cursor_letters) {
      s.push_back({ss3 + std::to_string(parameter(m)) + l.final_byte, l.key, m});
    }
  }
  return s;
}

Sends tmux() {
  Sends s = {{csi + "1~", "home"},
             {csi + "4~", "end"},
             {"\n", "enter"},  // its keypad Enter
             {csi + "27;5;13~", "enter", ctrl},
             {csi + "27;3;13~", "enter", alt},
             {csi + "27;5;9~", "tab", ctrl},
             {csi + "27;5;50~", "2", ctrl}};
  for (const Letter& l : cursor_letters) s.push_back({ss3 + l.final_byte, l.key});
  return s;
}

Sends screen() {
  Sends s = {{csi + "1~", "home"},
             {csi + "4~", "end"},
             {esc + ss3 + "A", "up", alt},
             {esc + csi + "B", "down", alt}};
  for (const Letter& l : cursor_letters) s.push_back({ss3 + l.final_byte, l.key});
  for (const Letter& l : function_letters) s.push_back({ss3 + l.final_byte, l.key});
  add_tildes(s, editing_numbers);
  add_tildes(s, function_numbers);
  return s;
}

Sends linux_console() {
  Sends s = {{csi + "[A", "f1"},
             {csi + "[B", "f2"},
             {csi + "[C", "f3"},
             {csi + "[D", "f4"},
             {csi + "[E", "f5"},
             {esc + csi + "[A", "f1", alt},
             {csi + "1~", "home"},
             {csi + "4~", "end"},
             {csi + "G", "kp_begin"},
             {esc + "\t", "tab", shift},  // its back-tab
             // Shift-F1 to Shift-F10 are its F11 to F20: Shift-F1 and Shift-F2 read as F11, F12.
             {csi + "23~", "f11"},
             {csi + "24~", "f12"}};
  for (const Number& n : shifted_function_numbers) {
    s.push_back({csi + std::to_string(n.number) + "~", n.key, shift});
  }
  for (const Letter& l : cursor_letters) {
    if (l.final_byte < 'E') s.push_back({csi + l.final_byte, l.key});
  }
  add_tildes(s, editing_numbers);
  return s;
}

Sends rxvt() {
  Sends s = {{csi + "7~", "home"},
             {csi + "8~", "end"},
             {csi + "7$", "home", shift},
             {csi + "8^", "end", ctrl},
             {csi + "7@", "home", ctrl | shift},
             {csi + "a", "up", shift},
             {csi + "b", "down", shift},
             {csi + "c", "right", shift},
             {csi + "d", "left", shift},
             {ss3 + "a", "up", ctrl},
             {ss3 + "b", "down", ctrl},
             {ss3 + "c", "right", ctrl},
             {ss3 + "d", "left", ctrl},
             {esc + csi + "A", "up", alt},
             {csi + "Z", "tab", shift}};
  for (const Number& n : editing_numbers) {
    const std::string head = csi + std::to_string(n.number);
    s.push_back({head + "~", n.key});
    s.push_back({head + "$", n.key, shift});
    s.push_back({head + "^", n.key, ctrl});
    s.push_back({head + "@", n.key, ctrl | shift});
  }
  const char* keys[] = {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12"};
  const int numbers[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  for (int i = 0; i < 12; ++i) {
    const std::string head = csi + std::to_string(numbers[i]);
    s.push_back({head + "~", keys[i]});
    s.push_back({head + "^", keys[i], ctrl});
  }
  // Shift-F3 to Shift-F10 are its F13 to F20 (Shift-F1 and Shift-F2 are F11 and F12); Shift-F11
  // and Shift-F12 are CSI 23 $ and CSI 24 $.
  for (const Number& n : shifted_function_numbers) {
    const std::string head = csi + std::to_string(n.number);
    s.push_back({head + "~", n.key, shift});
    s.push_back({head + "^", n.key, ctrl | shift});
  }
  s.push_back({csi + "23$", "f11", shift});
  s.push_back({csi + "24$", "f12", shift});
  s.push_back({csi + "23@", "f11", ctrl | shift});
  return s;
}

Sends kitty() {
  Sends s = {
      {csi + "27u", "esc"},      {csi + "13~", "f3"},         {csi + "57361;5u", "prtsc", ctrl},
      {csi + "57361u", "prtsc"}, {csi + "97;1:3u", ""},       {csi + "27;1:3u", ""},
      {csi + "97;1:2u", "a"},    {csi + "2;1:2~", ""},        {csi + "57399;1:2u", "kp0"},
      {csi + "1;5:3P", ""},      {csi + "57427~", "kp_begin"}};
  const std::pair<int, const char*> special[] = {
      {27, "esc"}, {13, "enter"}, {9, "tab"}, {127, "bs"}};
  const std::pair<int, const char*> keypad[] = {
      {57399, "kp0"},     {57400, "kp1"},     {57401, "kp2"},     {57402, "kp3"},
      {57403, "kp4"},     {57404, "kp5"},     {57405, "kp6"},     {57406, "kp7"},
      {57407, "kp8"},     {57408, "kp9"},     {57409, "kp."},     {57410, "kp/"},
      {57411, "kp*"},     {57412, "kp-"},     {57413, "kp+"},     {57414, "kp_enter"},
      {57415, "kp="},     {57416, "kp,"},     {57417, "kp_left"}, {57418, "kp_right"},
      {57419, "kp_up"},   {57420, "kp_down"}, {57421, "kp_pgup"}, {57422, "kp_pgdn"},
      {57423, "kp_home"}, {57424, "kp_end"},  {57425, "kp_ins"},  {57426, "kp_del"},
      {57427, "kp_begin"}};
  for (const Modifiers m : all_mods) {
    const std::string mods = m == 0 ? "" : ";" + std::to_string(parameter(m));
    for (const auto& [number, key] : special) {
      if (m != 0) s.push_back({csi + std::to_string(number) + mods + "u", key, m});
    }
    for (const auto& [number, key] : keypad) {
      s.push_back({csi + std::to_string(number) + mods + "u", key, m});
    }
    if (m != 0 && m != shift) {
      for (const char c : std::string("az19-=[];',./` ")) {
        s.push_back({csi + std::to_string(static_cast<int>(c)) + mods + "u", std::string(1, c), m});
      }
      s.push_back({csi + "233" + mods + "u", "chr82", m});
    }
    s.push_back({csi + "13" + (m == 0 ? "~" : mods + "~"), "f3", m});
    for (const Letter& l : cursor_letters) {
      s.push_back({m == 0 ? csi + l.final_byte : csi + "1" + mods + l.final_byte, l.key, m});
    }
  }
  return s;
}

// The keys of the main keyboard and the code page's characters outside the map: a character key
// typed with Alt and the keypad, scan 0, no other form. ZANDRY's waiting key_wait takes 0xFD as a
// character where the classification ignores it.
Expected typed(const std::string& key, Modifiers mods) {
  unsigned byte = 0;
  std::sscanf(key.c_str() + 3, "%2X", &byte);
  if (mods != 0) return {};
  const auto character = static_cast<std::uint8_t>(byte);
  return {Keystroke{character, 0}, character == 0xFD ? 'I' : 'C'};
}

char kind_of(const std::optional<Keystroke>& key, bool enhanced) {
  if (!key) return '-';
  switch (rt::classify_keystroke({key->character, key->scan}, enhanced).kind) {
    case rt::KeyKind::character:
      return 'C';
    case rt::KeyKind::no_character:
      return 'K';
    case rt::KeyKind::ignored:
      return 'I';
    case rt::KeyKind::break_key:
      return 'B';
  }
  return '?';
}

std::string show(const Sent& s) {
  std::string text;
  for (const char c : s.bytes) {
    const auto b = static_cast<unsigned char>(c);
    char hex[8];
    std::snprintf(hex, sizeof hex, b >= 0x21 && b < 0x7F ? "%c" : "<%02X>", b);
    text += hex;
  }
  text += " as ";
  if (s.mods & ctrl) text += "ctrl+";
  if (s.mods & alt) text += "alt+";
  if (s.mods & shift) text += "shift+";
  return text + (s.key.empty() ? "nothing" : s.key);
}

struct Terminal {
  const char* name;
  Sends (*sends)();
};

void PrintTo(const Terminal& t, std::ostream* os) {
  *os << t.name;
}

class KeyMatrix : public ::testing::TestWithParam<Terminal> {};

TEST_P(KeyMatrix, Pc) {
  for (const Sent& s : GetParam().sends()) {
    for (const bool enhanced : {false, true}) {
      Decoder decoder({.enhanced_keyboard = enhanced});
      std::vector<Keystroke> keys;
      decoder.feed(s.bytes, keys);
      decoder.flush_pending(keys);
      ASSERT_LE(keys.size(), 1u) << show(s);
      const std::optional<Keystroke> got =
          keys.empty() ? std::nullopt : std::optional<Keystroke>(keys[0]);
      Expected want;
      if (s.key.rfind("chr", 0) == 0) {
        want = typed(s.key, s.mods);
      } else if (!s.key.empty()) {
        want = pc(s.key, s.mods, enhanced);
      }
      EXPECT_EQ(got, want.keystroke) << show(s) << (enhanced ? ", 101 keys" : ", 84 keys");
      EXPECT_EQ(kind_of(got, enhanced), want.kind)
          << show(s) << (enhanced ? ", 101 keys" : ", 84 keys");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, KeyMatrix,
                         ::testing::Values(Terminal{"common", common},
                                           Terminal{"xterm_csi", xterm_csi},
                                           Terminal{"xterm_ss3", xterm_ss3}, Terminal{"vte", vte},
                                           Terminal{"tmux", tmux}, Terminal{"screen", screen},
                                           Terminal{"linux", linux_console}, Terminal{"rxvt", rxvt},
                                           Terminal{"kitty", kitty}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace host::keyboard
