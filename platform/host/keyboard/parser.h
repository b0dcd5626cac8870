#pragma once
// The first layer of the keyboard decoder: terminal input bytes to events. It knows the grammar of
// what terminals send (UTF-8, ESC prefixes, CSI and SS3 sequences with their parameters, the Linux
// console's ESC [ [ x, X10 mouse reports, the C1 controls as raw bytes and UTF-8) and the replies to
// the host's start-up queries, but not which key a sequence stands for. Pure and bounded: no I/O, no clock, no allocation.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace host::keyboard {

// The numeric parameters of a sequence: ';' separates parameters, ':' sub-parameters inside one.
class Parameters {
 public:
  static constexpr std::size_t max_parameters = 16;
  static constexpr std::size_t max_values = 32;  // parameters and sub-parameters together
  static constexpr int max_value = 9'999'999;    // larger numbers stay at this

  std::size_t size() const { return count_; }
  // The first value of parameter `index`; `absent` when it is missing or was given empty.
  int get(std::size_t index, int absent) const { return sub(index, 0, absent); }
  // Value `sub_index` of parameter `index` (0 is the parameter's own value, 1 the first after ':').
  int sub(std::size_t index, std::size_t sub_index, int absent) const;
  // How many values parameter `index` has: 1 + its sub-parameters.
  std::size_t values(std::size_t index) const;

  // The parser's side. begin_* answer false when the bound is reached.
  void clear();
  bool begin_parameter();
  bool begin_sub_parameter();
  void add_digit(int digit);

 private:
  std::array<std::int32_t, max_values> values_{};           // -1: given empty
  std::array<std::uint8_t, max_parameters> first_value_{};  // each parameter's first value
  std::uint8_t count_ = 0;
  std::uint8_t value_count_ = 0;
};

enum class EventKind : std::uint8_t {
  character,          // code_point: a printable character, a C0 control or DEL
  csi,                // ESC [ marker parameters intermediate final_byte
  ss3,                // ESC O parameters final_byte
  csi_bracket,        // ESC [ [ final_byte
  cursor_report,      // CSI row ; column R, the answer to CSI 6n
  kitty_flags,        // CSI ? flags u, the answer to CSI ? u
  device_attributes,  // CSI ? ... c, the answer to CSI c
  mode_report,        // CSI ? mode ; state $ y, the answer to CSI ? mode $ p (DECRQM)
};

struct Event {
  EventKind kind = EventKind::character;
  bool escaped = false;  // an ESC came just before: for a key, Alt
  char32_t code_point = 0;
  std::uint8_t marker = 0;        // CSI private marker '<', '=', '>' or '?', or 0
  std::uint8_t intermediate = 0;  // one intermediate byte (0x20-0x2F), or 0
  std::uint8_t final_byte = 0;
  Parameters params;
};

class EventSink {
 public:
  virtual void event(const Event& event) = 0;

 protected:
  ~EventSink() = default;
};

// Bytes in, events out, in order. Reads may split anywhere: feeding the bytes whole or in pieces
// gives the same events. Malformed and overlong sequences are dropped whole, and the byte that
// broke one off (a control code, DEL, a non-ASCII byte) is parsed afresh.
//
// A lone ESC or an unfinished sequence or character is held (holding). When the caller's wait
// for more runs out it calls flush: a held ESC is the character ESC, ESC ESC an escaped ESC, ESC [
// and ESC O the escaped '[' and 'O' (after a plain ESC for ESC ESC [); anything else is dropped.
// Of ESC ESC followed by more, the first ESC is the character ESC; so is an ESC before a reply.
//
// The C1 controls, raw (8-bit terminals) or UTF-8-encoded (U+0080-U+009F), are their ESC forms:
// CSI (9B) is ESC [ and SS3 (8F) ESC O, an ESC before them Alt as before ESC ESC [. DCS (90), SOS
// (98), OSC (9D), PM (9E) and APC (9F) open a control string, dropped through its ST (9C, C2 9C or
// ESC \), BEL, CAN or SUB, or a flush. Any other C1 control is dropped; held alone, a CSI or SS3
// introducer is dropped by a flush. Their ESC forms ESC P, ESC ] and the like stay Alt keys.
class Parser {
 public:
  // The most bytes an unfinished sequence counts before it is dropped.
  static constexpr std::size_t max_held_bytes = 128;

  void feed(std::span<const std::uint8_t> bytes, EventSink& sink);
  bool holding() const { return state_ != State::ground; }
  void flush(EventSink& sink);
  std::size_t held_bytes() const { return held_; }

  // The host has asked for the cursor position: the next CSI r ; c R is the answer, even where it
  // reads like a modified F3 (CSI 1 ; m R). Without it, only rows other than 1 are answers.
  void expect_cursor_report() { cursor_report_expected_ = true; }

 private:
  enum class State : std::uint8_t {
    ground,
    utf8,      // inside a multi-byte UTF-8 character
    escape,    // after ESC, or ESC ESC
    sequence,  // after ESC [ or ESC O
    bracket,   // after ESC [ [
    mouse,     // the three raw bytes of an X10 mouse report
    string,    // a control string (DCS, OSC, ...), dropped up to its end
    ignore,    // a malformed or overlong sequence, dropped up to its final byte
  };

  void parse(std::uint8_t byte, EventSink& sink);
  void ground(std::uint8_t byte, EventSink& sink);
  void utf8(std::uint8_t byte, EventSink& sink);
  void escape(std::uint8_t byte, EventSink& sink);
  void sequence(std::uint8_t byte, EventSink& sink);
  void control(char32_t c1, EventSink& sink);
  void begin_sequence(EventKind kind, bool by_c1);
  void string(std::uint8_t byte, EventSink& sink);
  void complete(std::uint8_t final_byte, EventSink& sink);
  bool sequence_empty() const;
  void emit_character(char32_t code_point, bool escaped, EventSink& sink);
  void reset();

  State state_ = State::ground;
  std::size_t held_ = 0;      // bytes of what is held
  std::uint8_t escapes_ = 0;  // ESC bytes held in State::escape: 1, or 2
  bool escaped_ = false;      // an ESC prefix applies to what is being parsed
  bool malformed_ = false;    // drop the sequence at its final byte
  bool cursor_report_expected_ = false;
  bool by_c1_ = false;          // the sequence began with a C1 CSI or SS3, not ESC [ or ESC O
  bool string_escape_ = false;  // an ESC inside a control string: ST when a backslash follows
  std::uint8_t remaining_ = 0;   // UTF-8 continuation bytes (a string's text's too), or mouse
                                 // report bytes, to come
  std::uint8_t lead_ = 0;        // in a string: the lead byte of the UTF-8 character in it
  char32_t code_point_ = 0;      // the UTF-8 character being assembled
  char32_t code_point_min_ = 0;  // the least code point its length may encode
  Event event_;                  // the sequence being collected
};

}  // namespace host::keyboard
