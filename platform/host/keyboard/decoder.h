#pragma once
// The keyboard decoder: the bytes a terminal sends, read by read, to PC keystrokes and the
// terminal's answers to the host's queries. Three layers, each with its own file: parser.h (bytes
// to events), terminal_keys.h (events to keys, the terminals' tables), pc_keys.h (keys to the
// BIOS's keystrokes). Pure: no I/O, no clock, no threads. KEYS.md lists what stays ambiguous.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/keyboard/parser.h"
#include "platform/host/keystroke.h"

namespace host::keyboard {

// What the terminal answered to the host's queries (at start-up, and the restore's). None of it is
// a key.
struct TerminalReplies {
  std::optional<std::pair<int, int>> cursor_position;  // the last CSI row ; column R, 1-based
  unsigned cursor_reports = 0;                         // how many; a later query's answer adds one
  std::optional<int> kitty_flags;          // the last CSI ? flags u: the kitty protocol is there
  bool device_attributes = false;          // a CSI ? ... c arrived: the queries are answered
  unsigned device_attributes_answers = 0;  // how many; a later query's answer adds one

  // The DECRQM answers, CSI ? mode ; state $ y: the state of the mode last reported (0 not known
  // to the terminal, 1 set, 2 reset, 3 always set, 4 always reset), nothing without an answer.
  std::optional<int> mode_state(int mode) const;
  struct ModeReport {
    int mode = 0;
    int state = 0;
  };
  std::array<ModeReport, 4> mode_reports{};  // the first modes reported, in order
  std::size_t mode_report_count = 0;
};

// Feed each read's bytes as they come; a key may be split across reads. Two things depend on the
// reads: the LF of a CR LF is dropped only within one read (an LF of its own is Enter), and a lone
// ESC or unfinished sequence is held (has_pending) until the caller's wait for more runs out and
// it calls flush_pending. So ESC and a key within the wait are Alt with that key, ESC ESC is
// Alt-Esc, and an ESC alone is Esc, whether or not the kitty keyboard protocol is on.
class Decoder {
 public:
  struct Options {
    // The PC has a 101-key keyboard: its separate cursor keys give character 0xE0, and the keys
    // only that keyboard has (Ctrl-Up, Alt-Home and the like) exist.
    bool enhanced_keyboard = false;
  };

  static constexpr std::size_t max_held_bytes = Parser::max_held_bytes;

  Decoder() = default;
  explicit Decoder(Options options) : options_(options) {}

  // Decodes one read; appends the complete keys to `out` in the order they were typed.
  void feed(std::span<const std::uint8_t> bytes, std::vector<Keystroke>& out);
  void feed(std::string_view bytes, std::vector<Keystroke>& out);

  bool has_pending() const { return parser_.holding(); }
  // Ends what is held (see Parser::flush); afterwards nothing is held.
  void flush_pending(std::vector<Keystroke>& out);

  // The host has asked for the cursor position (see Parser::expect_cursor_report).
  void expect_cursor_report() { parser_.expect_cursor_report(); }
  const TerminalReplies& replies() const { return replies_; }

  // Bytes of the unfinished key now held, at most max_held_bytes.
  std::size_t held_bytes() const { return parser_.held_bytes(); }

 private:
  class Collector;

  void take(const Event& event, std::vector<Keystroke>& out);

  Options options_;
  Parser parser_;
  TerminalReplies replies_;
  bool after_cr_ = false;  // the byte being parsed follows a CR in the same read
};

}  // namespace host::keyboard
