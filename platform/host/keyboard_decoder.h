#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/keystroke.h"

namespace host {

namespace keyboard_detail {
struct KeyPress;
}

// What the terminal answered to the host's start-up queries. None of it is a key.
struct TerminalReplies {
  std::optional<std::pair<int, int>> cursor_position;  // last CSI row ; column R, both 1-based
  std::optional<int> kitty_flags;  // last CSI ? flags u: kitty protocol supported
  bool device_attributes = false;  // a CSI ? ... c arrived: the queries are answered
};

// Turns the bytes a terminal sends into PC keystrokes. Pure: no I/O, no clock, no threads.
//
// Keys are xterm-style: plain bytes and UTF-8 (mapped to code page 437), ESC x for Alt-x, CSI and
// SS3 sequences for the cursor, editing and function keys with xterm modifiers, the VT220, rxvt,
// Linux console and kitty variants. Unknown or malformed sequences are dropped whole.
//
// A lone ESC or an unfinished sequence is held (has_pending). The caller waits a short time for
// more bytes and, if none come, calls flush_pending: a held ESC becomes Esc, a held ESC [ or ESC O
// becomes Alt-[ or Alt-O, and anything longer that is unfinished is dropped.
class KeyboardDecoder {
 public:
  struct Options {
    // The PC has a 101-key keyboard: its separate cursor keys give character 0xE0, and the keys
    // only that keyboard has (Ctrl-Up, Alt-Home and the like) exist.
    bool enhanced_keyboard = false;
  };

  // The most bytes an unfinished sequence counts before it is dropped; nothing grows beyond this.
  static constexpr std::size_t kMaxHeldBytes = 128;

  KeyboardDecoder();
  explicit KeyboardDecoder(Options options);

  // Decodes `bytes`, which may end or begin anywhere inside a key; appends the complete keys to
  // `out` in the order they were typed.
  void feed(std::span<const std::uint8_t> bytes, std::vector<Keystroke>& out);
  void feed(std::string_view bytes, std::vector<Keystroke>& out);

  // True while a lone ESC or an unfinished sequence waits for more bytes and the caller should give
  // them a moment. With the kitty protocol on, a lone ESC starts a sequence and needs no wait.
  bool has_pending() const;

  // Ends what is held, as the class comment says; afterwards nothing is held.
  void flush_pending(std::vector<Keystroke>& out);

  // The terminal has taken the kitty keyboard protocol (flag 1): Esc arrives as CSI 27 u.
  void set_kitty_keyboard(bool on) { kitty_keyboard_ = on; }

  // The host has asked for the cursor position: the next CSI r ; c R is the answer, even where it
  // reads like a modified F3 (CSI 1 ; m R).
  void expect_cursor_report() { cursor_report_expected_ = true; }

  // The terminal's answers seen so far; reset_replies() forgets them before a new query.
  const TerminalReplies& replies() const { return replies_; }
  void reset_replies() { replies_ = {}; }

  // Bytes of the unfinished key now held, at most kMaxHeldBytes.
  std::size_t held_bytes() const { return held_; }

 private:
  enum class State : std::uint8_t {
    kGround,
    kUtf8,      // inside a multi-byte UTF-8 character
    kEscape,    // after ESC
    kSequence,  // after ESC [ or ESC O, collecting parameters
    kLinuxFn,   // after ESC [ [, the Linux console's F1-F5
    kMouse,     // the three raw bytes of an X10 mouse report
    kIgnore,    // a sequence being dropped, up to its final byte
  };

  static constexpr std::size_t kMaxParams = 16;

  using KeyPress = keyboard_detail::KeyPress;

  void decode(std::uint8_t byte, std::vector<Keystroke>& out);
  void ground(std::uint8_t byte, std::vector<Keystroke>& out);
  void utf8(std::uint8_t byte, std::vector<Keystroke>& out);
  void escape(std::uint8_t byte, std::vector<Keystroke>& out);
  void sequence(std::uint8_t byte, std::vector<Keystroke>& out);
  void begin_param();
  bool sequence_empty() const;
  int param(std::size_t index, int absent) const;
  std::optional<KeyPress> csi_key(std::uint8_t final_byte);
  std::optional<KeyPress> ss3_key(std::uint8_t final_byte) const;
  // Ends the key being decoded: `key`, with a pending ESC prefix as Alt, becomes a keystroke if the
  // PC has one; nullopt drops what was held.
  void emit(std::optional<KeyPress> key, std::vector<Keystroke>& out);
  void reset();

  Options options_;
  bool kitty_keyboard_ = false;
  bool cursor_report_expected_ = false;
  TerminalReplies replies_;

  State state_ = State::kGround;
  std::size_t held_ = 0;           // bytes of the current unfinished key
  bool alt_ = false;               // an ESC prefix applies to the key being decoded
  bool meta_escape_ = false;       // ESC ESC: the second ESC may start an Alt-modified sequence
  bool after_cr_ = false;          // the last byte was CR: a following LF is the same Enter
  std::uint8_t introducer_ = 0;    // '[' or 'O'
  std::uint8_t marker_ = 0;        // private marker of a CSI: '<', '=', '>' or '?'
  std::uint8_t intermediate_ = 0;  // an intermediate byte (0x20-0x2F), or 0
  bool bad_ = false;               // malformed or too many parameters: drop at the final byte
  std::size_t param_count_ = 0;    // parameters begun so far (the first begins with its first byte)
  bool in_sub_param_ = false;      // after ':' inside the current parameter
  std::array<int, kMaxParams> params_{};  // -1 for a parameter given empty
  std::uint32_t code_point_ = 0;          // UTF-8 character being assembled
  std::uint32_t code_point_min_ = 0;
  int remaining_ = 0;  // UTF-8 continuation bytes, or mouse report bytes, still to come
};

}  // namespace host
