#include "platform/host/keyboard_decoder.h"

#include <algorithm>

#include "platform/host/cp437.h"

namespace host {
namespace keyboard_detail {

// A key before it becomes a PC keystroke: which key, which modifiers.
enum class Key : std::uint8_t {
  kChar,
  kEnter,
  kTab,
  kBackspace,
  kEscape,
  // The cursor and editing keys, in the order of kNavigation.
  kHome,
  kUp,
  kPgUp,
  kLeft,
  kBegin,  // keypad 5 without NumLock
  kRight,
  kEnd,
  kDown,
  kPgDn,
  kIns,
  kDel,
  kF1,  // kF1 + n for F(n+1), up to F12
};

constexpr std::uint8_t kShift = 1;
constexpr std::uint8_t kAlt = 2;
constexpr std::uint8_t kCtrl = 4;

struct KeyPress {
  Key key = Key::kChar;
  std::uint8_t character = 0;  // for kChar: ASCII or a code page 437 byte
  std::uint8_t mods = 0;
  bool keypad = false;  // the numeric keypad's key rather than the separate (grey) key
};

}  // namespace keyboard_detail

namespace {

using keyboard_detail::kAlt;
using keyboard_detail::kCtrl;
using keyboard_detail::Key;
using keyboard_detail::KeyPress;
using keyboard_detail::kShift;

constexpr std::uint8_t kEsc = 0x1B;

constexpr Key function_key(int n) {
  return static_cast<Key>(static_cast<int>(Key::kF1) + n - 1);
}

// US-layout scan codes of the printable ASCII characters (0 elsewhere).
constexpr std::array<std::uint8_t, 128> make_character_scans() {
  constexpr std::array<std::uint8_t, 26> letters = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  constexpr std::string_view others = " !\"#$%&'()*+,-./0123456789:;<=>?@[\\]^_`{|}~";
  constexpr std::array<std::uint8_t, others.size()> other_scans = {
      0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34,
      0x35, 0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D,
      0x34, 0x35, 0x03, 0x1A, 0x2B, 0x1B, 0x07, 0x0C, 0x29, 0x1A, 0x2B, 0x1B, 0x29};
  std::array<std::uint8_t, 128> scans{};
  for (std::size_t i = 0; i < letters.size(); ++i) {
    scans['a' + i] = letters[i];
    scans['A' + i] = letters[i];
  }
  for (std::size_t i = 0; i < others.size(); ++i)
    scans[static_cast<std::uint8_t>(others[i])] = other_scans[i];
  return scans;
}

constexpr std::array<std::uint8_t, 128> kCharacterScans = make_character_scans();

constexpr bool is_letter(std::uint8_t c) {
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

// Scan codes of the cursor and editing keys (Key::kHome to Key::kDel), as the BIOS gives them.
struct NavigationScans {
  std::uint8_t plain = 0;
  std::uint8_t ctrl = 0;
  std::uint8_t alt = 0;             // the enhanced BIOS's Alt forms of the grey keys; 0: none
  bool ctrl_enhanced_only = false;  // the Ctrl form exists only on the 101-key keyboard
};

constexpr std::array<NavigationScans, 11> kNavigation = {{
    {0x47, 0x77, 0x97, false},  // Home
    {0x48, 0x8D, 0x98, true},   // Up
    {0x49, 0x84, 0x99, false},  // PgUp
    {0x4B, 0x73, 0x9B, false},  // Left
    {0x4C, 0x8F, 0x00, true},   // keypad 5
    {0x4D, 0x74, 0x9D, false},  // Right
    {0x4F, 0x75, 0x9F, false},  // End
    {0x50, 0x91, 0xA0, true},   // Down
    {0x51, 0x76, 0xA1, false},  // PgDn
    {0x52, 0x92, 0xA2, true},   // Ins
    {0x53, 0x93, 0xA3, true},   // Del
}};

// A character key, or a keypad key that types a character. Alt wins over Ctrl, Ctrl over Shift.
std::optional<Keystroke> character_key(std::uint8_t c, std::uint8_t mods, bool keypad,
                                       bool enhanced) {
  if (keypad) {
    // Alt with the keypad composes a character code on the PC: no key of its own.
    if (mods & kAlt) return std::nullopt;
    constexpr std::string_view keys = "0123456789.*-+,=";
    constexpr std::array<std::uint8_t, keys.size()> scans = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C,
                                                             0x4D, 0x47, 0x48, 0x49, 0x53, 0x37,
                                                             0x4A, 0x4E, 0x33, 0x0D};
    if (c == '/') return Keystroke{c, static_cast<std::uint8_t>(enhanced ? 0xE0 : 0x35)};
    const auto at = keys.find(static_cast<char>(c));
    if (at == std::string_view::npos) return std::nullopt;
    return Keystroke{c, scans[at]};
  }
  if (c < 0x20 || c >= 0x7F) {
    // Code page 437 letters and symbols: the PC types them with Alt and the keypad, scan code 0.
    if (mods & (kAlt | kCtrl)) return std::nullopt;
    return Keystroke{c, 0};
  }
  const std::uint8_t scan = kCharacterScans[c];
  if (mods & kAlt) {
    if (c == ' ') return Keystroke{' ', 0x39};
    // The digit row's Alt forms have scan codes of their own, 0x78 (Alt-1) to 0x83 (Alt-=).
    if (scan >= 0x02 && scan <= 0x0D) return Keystroke{0, static_cast<std::uint8_t>(scan + 0x76)};
    return Keystroke{0, scan};
  }
  if (mods & kCtrl) {
    if (is_letter(c)) return Keystroke{static_cast<std::uint8_t>(c & 0x1F), scan};
    switch (c) {
      case ' ':
      case '@':
      case '2':
        return Keystroke{0, 0x03};
      case '[':
      case '{':
        return Keystroke{27, 0x1A};
      case '\\':
      case '|':
        return Keystroke{28, 0x2B};
      case ']':
      case '}':
        return Keystroke{29, 0x1B};
      case '^':
      case '6':
        return Keystroke{30, 0x07};
      case '_':
      case '-':
        return Keystroke{31, 0x0C};
      default:
        return std::nullopt;
    }
  }
  if ((mods & kShift) && c >= 'a' && c <= 'z')
    return Keystroke{static_cast<std::uint8_t>(c - 0x20), scan};
  return Keystroke{c, scan};
}

std::optional<Keystroke> navigation_key(const KeyPress& k, bool enhanced) {
  const NavigationScans& s = kNavigation[static_cast<int>(k.key) - static_cast<int>(Key::kHome)];
  const bool keypad = k.keypad || k.key == Key::kBegin;
  if (k.key == Key::kBegin && !enhanced) return std::nullopt;
  const std::uint8_t lead = enhanced && !keypad ? 0xE0 : 0;
  if (k.mods & kAlt) {
    if (!enhanced || keypad) return std::nullopt;
    return Keystroke{0, s.alt};
  }
  if (k.mods & kCtrl) {
    if (s.ctrl_enhanced_only && !enhanced) return std::nullopt;
    return Keystroke{lead, s.ctrl};
  }
  return Keystroke{lead, s.plain};
}

std::optional<Keystroke> to_keystroke(const KeyPress& k, bool enhanced) {
  const bool alt = k.mods & kAlt;
  const bool ctrl = k.mods & kCtrl;
  const bool shift = k.mods & kShift;
  switch (k.key) {
    case Key::kChar:
      return character_key(k.character, k.mods, k.keypad, enhanced);
    case Key::kEnter: {
      // The 101-key keyboard's keypad Enter carries scan code 0xE0.
      const bool grey = k.keypad && enhanced;
      if (alt) return Keystroke{0, static_cast<std::uint8_t>(grey ? 0xA6 : 0x1C)};
      return Keystroke{static_cast<std::uint8_t>(ctrl ? 10 : 13),
                       static_cast<std::uint8_t>(grey ? 0xE0 : 0x1C)};
    }
    case Key::kTab:
      if (alt) return std::nullopt;
      if (ctrl) return enhanced ? std::optional<Keystroke>(Keystroke{0, 0x94}) : std::nullopt;
      return shift ? Keystroke{0, 0x0F} : Keystroke{9, 0x0F};
    case Key::kBackspace:
      if (alt) return Keystroke{0, 0x0E};
      return Keystroke{static_cast<std::uint8_t>(ctrl ? 0x7F : 8), 0x0E};
    case Key::kEscape:
      return Keystroke{27, 0x01};
    default:
      break;
  }
  if (k.key < Key::kF1) return navigation_key(k, enhanced);
  const int n = static_cast<int>(k.key) - static_cast<int>(Key::kF1);  // 0 for F1
  if (n < 10) {
    const int base = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
    return Keystroke{0, static_cast<std::uint8_t>(base + n)};
  }
  const int base = alt ? 0x8B : ctrl ? 0x89 : shift ? 0x87 : 0x85;
  return Keystroke{0, static_cast<std::uint8_t>(base + n - 10)};
}

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8. kitty adds Hyper 16, Meta 32
// and the lock keys; Meta (8 or 32) counts as Alt, and Hyper and the locks are ignored.
std::uint8_t modifiers(int parameter) {
  if (parameter < 2) return 0;
  const int bits = parameter - 1;
  std::uint8_t mods = 0;
  if (bits & 1) mods |= kShift;
  if (bits & (2 | 8 | 32)) mods |= kAlt;
  if (bits & 4) mods |= kCtrl;
  return mods;
}

KeyPress press(Key key, std::uint8_t mods = 0) {
  return KeyPress{key, 0, mods, false};
}

KeyPress character(std::uint8_t c, std::uint8_t mods = 0) {
  return KeyPress{Key::kChar, c, mods, false};
}

// The VT220 numbers of CSI n ~, with rxvt's Shift-F3 to Shift-F10 (25~ to 34~).
std::optional<KeyPress> tilde_key(int code, std::uint8_t mods) {
  switch (code) {
    case 1:
    case 7:
      return press(Key::kHome, mods);
    case 2:
      return press(Key::kIns, mods);
    case 3:
      return press(Key::kDel, mods);
    case 4:
    case 8:
      return press(Key::kEnd, mods);
    case 5:
      return press(Key::kPgUp, mods);
    case 6:
      return press(Key::kPgDn, mods);
    case 57427:  // kitty's keypad 5
      return KeyPress{Key::kBegin, 0, mods, true};
    default:
      break;
  }
  if (code >= 11 && code <= 15) return press(function_key(code - 10), mods);
  if (code >= 17 && code <= 21) return press(function_key(code - 11), mods);
  if (code == 23 || code == 24) return press(function_key(code - 12), mods);
  if (code == 25 || code == 26) return press(function_key(code - 22), mods | kShift);
  if (code == 28 || code == 29) return press(function_key(code - 23), mods | kShift);
  if (code >= 31 && code <= 34) return press(function_key(code - 24), mods | kShift);
  return std::nullopt;  // among them the bracketed paste markers 200~ and 201~
}

// kitty's CSI code ; mods u (and xterm's CSI 27 ; mods ; code ~): a Unicode key or a kitty key
// number.
std::optional<KeyPress> unicode_key(int code, std::uint8_t mods) {
  switch (code) {
    case 27:
      return press(Key::kEscape, mods);
    case 13:
      return press(Key::kEnter, mods);
    case 9:
      return press(Key::kTab, mods);
    case 127:
      return press(Key::kBackspace, mods);
    default:
      break;
  }
  constexpr int kKeypadFirst = 57399;  // KP_0; then KP_1 .. KP_9, KP_DECIMAL .. KP_BEGIN
  if (code >= kKeypadFirst && code <= kKeypadFirst + 28) {
    const int n = code - kKeypadFirst;
    constexpr std::string_view characters = "0123456789./*-+\r=,";
    if (n < static_cast<int>(characters.size())) {
      if (characters[n] == '\r') return KeyPress{Key::kEnter, 0, mods, true};
      return KeyPress{Key::kChar, static_cast<std::uint8_t>(characters[n]), mods, true};
    }
    constexpr std::array<Key, 11> keys = {Key::kLeft, Key::kRight, Key::kUp,   Key::kDown,
                                          Key::kPgUp, Key::kPgDn,  Key::kHome, Key::kEnd,
                                          Key::kIns,  Key::kDel,   Key::kBegin};
    return KeyPress{keys[n - static_cast<int>(characters.size())], 0, mods, true};
  }
  if (code >= 0x20 && code <= 0x7E) return character(static_cast<std::uint8_t>(code), mods);
  const bool private_use = code >= 0xE000 && code <= 0xF8FF;  // kitty's other functional keys
  if (code >= 0xA0 && !private_use) {
    if (const auto c = unicode_to_cp437(static_cast<char32_t>(code))) return character(*c, mods);
  }
  return std::nullopt;
}

std::optional<KeyPress> cursor_letter_key(std::uint8_t final_byte, std::uint8_t mods) {
  switch (final_byte) {
    case 'A':
      return press(Key::kUp, mods);
    case 'B':
      return press(Key::kDown, mods);
    case 'C':
      return press(Key::kRight, mods);
    case 'D':
      return press(Key::kLeft, mods);
    case 'H':
      return press(Key::kHome, mods);
    case 'F':
      return press(Key::kEnd, mods);
    case 'E':
      return KeyPress{Key::kBegin, 0, mods, true};
    case 'P':
      return press(function_key(1), mods);
    case 'Q':
      return press(function_key(2), mods);
    case 'R':
      return press(function_key(3), mods);
    case 'S':
      return press(function_key(4), mods);
    default:
      return std::nullopt;
  }
}

// rxvt's shifted (CSI a-d) and control (SS3 a-d) arrows.
std::optional<KeyPress> rxvt_arrow(std::uint8_t final_byte, std::uint8_t mods) {
  constexpr std::array<Key, 4> arrows = {Key::kUp, Key::kDown, Key::kRight, Key::kLeft};
  if (final_byte < 'a' || final_byte > 'd') return std::nullopt;
  return press(arrows[final_byte - 'a'], mods);
}

constexpr int kMaxParameterValue = 9'999'999;

}  // namespace

KeyboardDecoder::KeyboardDecoder() : KeyboardDecoder(Options{}) {}

KeyboardDecoder::KeyboardDecoder(Options options) : options_(options) {}

void KeyboardDecoder::feed(std::span<const std::uint8_t> bytes, std::vector<Keystroke>& out) {
  for (const std::uint8_t byte : bytes) decode(byte, out);
}

void KeyboardDecoder::feed(std::string_view bytes, std::vector<Keystroke>& out) {
  feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), out);
}

bool KeyboardDecoder::has_pending() const {
  if (state_ == State::kGround) return false;
  return !(state_ == State::kEscape && kitty_keyboard_);
}

void KeyboardDecoder::flush_pending(std::vector<Keystroke>& out) {
  constexpr Keystroke kEscKey{27, 0x01};
  if (state_ == State::kEscape) {
    if (meta_escape_) out.push_back(kEscKey);
    out.push_back(kEscKey);
  } else if (state_ == State::kSequence && sequence_empty()) {
    // ESC [ or ESC O alone: Alt-[ or Alt-O, after the plain Esc of an ESC ESC [.
    if (alt_) out.push_back(kEscKey);
    alt_ = false;
    emit(character(introducer_, kAlt), out);
  }
  reset();
}

void KeyboardDecoder::reset() {
  state_ = State::kGround;
  held_ = 0;
  alt_ = false;
  meta_escape_ = false;
  introducer_ = 0;
  marker_ = 0;
  intermediate_ = 0;
  bad_ = false;
  param_count_ = 0;
  in_sub_param_ = false;
  remaining_ = 0;
}

bool KeyboardDecoder::sequence_empty() const {
  return marker_ == 0 && intermediate_ == 0 && param_count_ == 0 && !bad_;
}

int KeyboardDecoder::param(std::size_t index, int absent) const {
  if (index >= param_count_ || index >= kMaxParams || params_[index] < 0) return absent;
  return params_[index];
}

void KeyboardDecoder::emit(std::optional<KeyPress> key, std::vector<Keystroke>& out) {
  if (key) {
    if (alt_) key->mods |= kAlt;
    if (const auto keystroke = to_keystroke(*key, options_.enhanced_keyboard)) {
      out.push_back(*keystroke);
    }
  }
  reset();
}

void KeyboardDecoder::decode(std::uint8_t byte, std::vector<Keystroke>& out) {
  // Inside a sequence, ESC starts a new one and any other byte that cannot belong to a sequence
  // (a control code, DEL, a non-ASCII byte) ends it: what was held is dropped, the byte is decoded.
  const bool breaks_sequence = byte < 0x20 || byte >= 0x7F;
  switch (state_) {
    case State::kGround:
      ground(byte, out);
      return;
    case State::kUtf8:
      utf8(byte, out);
      return;
    case State::kEscape:
      escape(byte, out);
      return;
    case State::kSequence:
      if (breaks_sequence) break;
      sequence(byte, out);
      return;
    case State::kLinuxFn:
      if (breaks_sequence) break;
      emit(byte >= 'A' && byte <= 'E' ? std::optional(press(function_key(byte - 'A' + 1)))
                                      : std::nullopt,
           out);
      return;
    case State::kMouse:
      // X10 mouse report: button, column and row, each a raw byte.
      if (--remaining_ == 0) reset();
      return;
    case State::kIgnore:
      if (breaks_sequence) break;
      if (byte >= 0x40) reset();
      return;
  }
  reset();
  ground(byte, out);
}

void KeyboardDecoder::ground(std::uint8_t byte, std::vector<Keystroke>& out) {
  const bool after_cr = after_cr_;
  after_cr_ = byte == '\r';
  if (byte == kEsc) {
    state_ = State::kEscape;
    held_ = 1;
    return;
  }
  if (byte >= 0x80) {
    if (byte >= 0xC2 && byte <= 0xDF) {
      remaining_ = 1;
      code_point_ = byte & 0x1F;
      code_point_min_ = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      remaining_ = 2;
      code_point_ = byte & 0x0F;
      code_point_min_ = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      remaining_ = 3;
      code_point_ = byte & 0x07;
      code_point_min_ = 0x10000;
    } else {
      reset();  // a stray continuation byte or a byte UTF-8 never uses
      return;
    }
    state_ = State::kUtf8;
    ++held_;
    return;
  }
  switch (byte) {
    case 0:  // Ctrl-2, Ctrl-Space
      emit(character(' ', kCtrl), out);
      return;
    case 8:
    case 0x7F:
      emit(press(Key::kBackspace), out);
      return;
    case '\t':
      emit(press(Key::kTab), out);
      return;
    case '\n':
      // Some terminals send LF for Enter, some CR LF: the LF of a CR LF adds nothing.
      if (after_cr) return;
      emit(press(Key::kEnter), out);
      return;
    case '\r':
      emit(press(Key::kEnter), out);
      return;
    default:
      break;
  }
  if (byte < 27) {
    emit(character(static_cast<std::uint8_t>('a' + byte - 1), kCtrl), out);
  } else if (byte < 0x20) {
    emit(character(static_cast<std::uint8_t>("\\]^_"[byte - 28]), kCtrl), out);
  } else {
    emit(character(byte), out);
  }
}

void KeyboardDecoder::utf8(std::uint8_t byte, std::vector<Keystroke>& out) {
  if ((byte & 0xC0) != 0x80) {
    reset();  // the character broke off: drop it and decode this byte afresh
    ground(byte, out);
    return;
  }
  ++held_;
  code_point_ = (code_point_ << 6) | (byte & 0x3F);
  if (--remaining_ > 0) return;
  const bool valid = code_point_ >= code_point_min_ && code_point_ <= 0x10FFFF &&
                     !(code_point_ >= 0xD800 && code_point_ <= 0xDFFF);
  const std::optional<std::uint8_t> c = valid ? unicode_to_cp437(code_point_) : std::nullopt;
  emit(c ? std::optional(character(*c)) : std::nullopt, out);
}

void KeyboardDecoder::escape(std::uint8_t byte, std::vector<Keystroke>& out) {
  constexpr Keystroke kEscKey{27, 0x01};
  if (byte == '[' || byte == 'O') {
    // ESC ESC [ is rxvt's and screen's Alt with a sequence.
    alt_ = meta_escape_;
    meta_escape_ = false;
    state_ = State::kSequence;
    introducer_ = byte;
    ++held_;
    return;
  }
  if (byte == kEsc) {
    if (meta_escape_) out.push_back(kEscKey);  // of three ESCs the first is certainly Esc
    meta_escape_ = true;
    held_ = 2;
    return;
  }
  // ESC and a key at once: Alt with that key. Of ESC ESC x the first ESC is Esc.
  if (meta_escape_) out.push_back(kEscKey);
  meta_escape_ = false;
  alt_ = true;
  held_ = 1;
  state_ = State::kGround;
  ground(byte, out);
}

void KeyboardDecoder::sequence(std::uint8_t byte, std::vector<Keystroke>& out) {
  if (held_ >= kMaxHeldBytes) {
    state_ = State::kIgnore;  // too long to be anything we know: drop it up to its final byte
    if (byte >= 0x40) reset();
    return;
  }
  ++held_;
  if (byte >= 0x40) {  // final byte
    if (introducer_ == '[' && sequence_empty() && byte == '[') {
      state_ = State::kLinuxFn;
    } else if (introducer_ == '[' && sequence_empty() && byte == 'M') {
      state_ = State::kMouse;
      remaining_ = 3;
    } else {
      emit(introducer_ == '[' ? csi_key(byte) : ss3_key(byte), out);
    }
    return;
  }
  if (byte >= 0x3C) {  // private marker: only first, and only in a CSI
    if (introducer_ == '[' && sequence_empty()) {
      marker_ = byte;
    } else {
      bad_ = true;
    }
    return;
  }
  if (byte >= 0x30) {  // parameters: digits, ';' between parameters, ':' before a sub-parameter
    if (intermediate_ != 0) bad_ = true;
    if (param_count_ == 0) begin_param();
    if (byte == ';') {
      begin_param();
    } else if (byte == ':') {
      in_sub_param_ = true;  // only the first value of each parameter is used
    } else if (!in_sub_param_) {
      int& value = params_[param_count_ - 1];
      value = std::min(std::max(value, 0) * 10 + (byte - '0'), kMaxParameterValue);
    }
    return;
  }
  // Intermediate bytes 0x20-0x2F. rxvt ends its shifted editing keys with '$' (CSI 2 $ for
  // Shift-Ins); the host asks no ANSI-mode DECRQM, whose answers would begin the same way.
  if (byte == '$' && introducer_ == '[' && marker_ == 0 && intermediate_ == 0 && param_count_ > 0) {
    emit(csi_key(byte), out);
    return;
  }
  if (intermediate_ != 0) bad_ = true;
  intermediate_ = byte;
}

void KeyboardDecoder::begin_param() {
  if (param_count_ == kMaxParams) {
    bad_ = true;  // more parameters than any key or reply we know has
    return;
  }
  params_[param_count_++] = -1;
  in_sub_param_ = false;
}

std::optional<KeyPress> KeyboardDecoder::csi_key(std::uint8_t final_byte) {
  if (bad_ || intermediate_ != 0) return std::nullopt;
  const auto take_cursor_report = [this] {
    replies_.cursor_position = std::pair(param(0, 1), param(1, 1));
    cursor_report_expected_ = false;
  };
  if (marker_ == '?') {  // replies to the host's queries
    if (final_byte == 'u') replies_.kitty_flags = param(0, 0);
    if (final_byte == 'c') replies_.device_attributes = true;
    if (final_byte == 'R' && param_count_ >= 2) take_cursor_report();
    return std::nullopt;
  }
  if (marker_ != 0) return std::nullopt;  // SGR mouse reports, other terminals' replies
  switch (final_byte) {
    case 'u':
      return unicode_key(param(0, 0), modifiers(param(1, 1)));
    case '~':
      if (param(0, 0) == 27 && param_count_ >= 3) {  // xterm's modifyOtherKeys form
        return unicode_key(param(2, 0), modifiers(param(1, 1)));
      }
      return tilde_key(param(0, 0), modifiers(param(1, 1)));
    case '^':  // rxvt: Ctrl
      return tilde_key(param(0, 0), kCtrl);
    case '@':  // rxvt: Ctrl-Shift
      return tilde_key(param(0, 0), kCtrl | kShift);
    case '$':  // rxvt: Shift
      return tilde_key(param(0, 0), kShift);
    case 'Z':  // Shift-Tab
      return press(Key::kTab, modifiers(param(1, 1)) | kShift);
    case 'R':
      // CSI 1 ; m R is F3 with modifiers, unless a cursor report is due; other rows are reports.
      if (param_count_ >= 2 && (cursor_report_expected_ || param(0, 1) != 1)) {
        take_cursor_report();
        return std::nullopt;
      }
      break;
    default:
      break;
  }
  if (param_count_ == 0) {
    if (const auto arrow = rxvt_arrow(final_byte, kShift)) return arrow;
  }
  // CSI 1 ; m X, and the older CSI m X.
  const int modifier = param_count_ >= 2 ? param(1, 1) : param(0, 1);
  return cursor_letter_key(final_byte, modifiers(modifier));
}

std::optional<KeyPress> KeyboardDecoder::ss3_key(std::uint8_t final_byte) const {
  if (bad_ || intermediate_ != 0) return std::nullopt;
  // Some terminals put a modifier parameter into SS3 (ESC O 5 A, ESC O 1 ; 2 P).
  const std::uint8_t mods = param_count_ > 0 ? modifiers(param(param_count_ - 1, 1)) : 0;
  if (const auto arrow = rxvt_arrow(final_byte, kCtrl)) return arrow;
  if (final_byte == 'M') return KeyPress{Key::kEnter, 0, mods, true};
  // The keypad in application mode: ESC O j to ESC O y are * + , - . / 0-9, ESC O X is =.
  if (final_byte >= 'j' && final_byte <= 'y') {
    return KeyPress{Key::kChar, static_cast<std::uint8_t>(final_byte - 'j' + '*'), mods, true};
  }
  if (final_byte == 'X') return KeyPress{Key::kChar, '=', mods, true};
  return cursor_letter_key(final_byte, mods);
}

}  // namespace host
