#include "platform/host/keyboard/parser.h"

#include <algorithm>

namespace host::keyboard {
namespace {

constexpr std::uint8_t esc = 0x1B;

// A byte that cannot belong to a sequence: it ends the one being collected.
constexpr bool breaks_sequence(std::uint8_t byte) {
  return byte < 0x20 || byte >= 0x7F;
}

}  // namespace

std::size_t Parameters::values(std::size_t index) const {
  if (index >= count_) return 0;
  const std::size_t end = index + 1 < count_ ? first_value_[index + 1] : value_count_;
  return end - first_value_[index];
}

int Parameters::sub(std::size_t index, std::size_t sub_index, int absent) const {
  if (index >= count_) return absent;
  const std::size_t first = first_value_[index];
  const std::size_t end = index + 1 < count_ ? first_value_[index + 1] : value_count_;
  if (first + sub_index >= end) return absent;
  const int value = values_[first + sub_index];
  return value < 0 ? absent : value;
}

void Parameters::clear() {
  count_ = 0;
  value_count_ = 0;
}

bool Parameters::begin_parameter() {
  if (count_ == max_parameters || value_count_ == max_values) return false;
  first_value_[count_++] = value_count_;
  values_[value_count_++] = -1;
  return true;
}

bool Parameters::begin_sub_parameter() {
  if (count_ == 0) return begin_parameter() && begin_sub_parameter();
  if (value_count_ == max_values) return false;
  values_[value_count_++] = -1;
  return true;
}

void Parameters::add_digit(int digit) {
  if (value_count_ == 0 && !begin_parameter()) return;
  std::int32_t& value = values_[value_count_ - 1];
  value = std::min(std::max(value, 0) * 10 + digit, max_value);
}

void Parser::feed(std::span<const std::uint8_t> bytes, EventSink& sink) {
  for (const std::uint8_t byte : bytes) parse(byte, sink);
}

void Parser::flush(EventSink& sink) {
  if (state_ == State::escape) {
    emit_character(esc, escapes_ == 2, sink);
  } else if (state_ == State::sequence && sequence_empty()) {
    if (escaped_) emit_character(esc, false, sink);
    if (!by_c1_) emit_character(event_.kind == EventKind::csi ? '[' : 'O', true, sink);
  }
  reset();
}

void Parser::reset() {
  state_ = State::ground;
  held_ = 0;
  escapes_ = 0;
  escaped_ = false;
  malformed_ = false;
  by_c1_ = false;
  string_escape_ = false;
  remaining_ = 0;
  lead_ = 0;
}

bool Parser::sequence_empty() const {
  return event_.marker == 0 && event_.intermediate == 0 && event_.params.size() == 0 && !malformed_;
}

void Parser::emit_character(char32_t code_point, bool escaped, EventSink& sink) {
  Event character;
  character.kind = EventKind::character;
  character.escaped = escaped;
  character.code_point = code_point;
  sink.event(character);
}

void Parser::parse(std::uint8_t byte, EventSink& sink) {
  switch (state_) {
    case State::ground:
      ground(byte, sink);
      return;
    case State::utf8:
      utf8(byte, sink);
      return;
    case State::escape:
      escape(byte, sink);
      return;
    case State::sequence:
      if (breaks_sequence(byte)) break;
      sequence(byte, sink);
      return;
    case State::bracket:
      if (breaks_sequence(byte)) break;
      event_.kind = EventKind::csi_bracket;
      event_.final_byte = byte;
      event_.escaped = escaped_;
      sink.event(event_);
      reset();
      return;
    case State::mouse:
      if (--remaining_ == 0) reset();
      return;
    case State::string:
      string(byte, sink);
      return;
    case State::ignore:
      if (breaks_sequence(byte)) break;
      if (byte >= 0x40) reset();
      return;
  }
  reset();
  ground(byte, sink);
}

void Parser::ground(std::uint8_t byte, EventSink& sink) {
  if (byte == esc) {
    state_ = State::escape;
    escapes_ = 1;
    held_ = 1;
    return;
  }
  if (byte < 0x80) {
    emit_character(byte, escaped_, sink);
    reset();
    return;
  }
  if (byte < 0xA0) {  // a C1 control of an 8-bit terminal
    ++held_;
    control(byte, sink);
    return;
  }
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
    reset();  // a stray continuation byte, or a byte UTF-8 never uses
    return;
  }
  state_ = State::utf8;
  ++held_;
}

void Parser::utf8(std::uint8_t byte, EventSink& sink) {
  if ((byte & 0xC0) != 0x80) {
    reset();  // the character broke off: drop it and parse this byte afresh
    ground(byte, sink);
    return;
  }
  ++held_;
  code_point_ = (code_point_ << 6) | (byte & 0x3F);
  if (--remaining_ > 0) return;
  const bool valid = code_point_ >= code_point_min_ && code_point_ <= 0x10FFFF &&
                     !(code_point_ >= 0xD800 && code_point_ <= 0xDFFF);
  if (valid && code_point_ < 0xA0) {  // a C1 control, UTF-8-encoded
    control(code_point_, sink);
    return;
  }
  if (valid) emit_character(code_point_, escaped_, sink);
  reset();
}

void Parser::control(char32_t c1, EventSink& sink) {
  switch (c1) {
    case 0x9B:
      begin_sequence(EventKind::csi, true);
      return;
    case 0x8F:
      begin_sequence(EventKind::ss3, true);
      return;
    case 0x90:  // DCS
    case 0x98:  // SOS
    case 0x9D:  // OSC
    case 0x9E:  // PM
    case 0x9F:  // APC
      // Only a terminal opens a string: an ESC before it was typed, the Esc key.
      if (escaped_) emit_character(esc, false, sink);
      escaped_ = false;
      remaining_ = 0;
      state_ = State::string;
      return;
    default:
      reset();  // no key sends one: dropped as a stray byte is
      return;
  }
}

void Parser::begin_sequence(EventKind kind, bool by_c1) {
  if (!by_c1) ++held_;
  by_c1_ = by_c1;
  state_ = State::sequence;
  event_ = Event{};
  event_.kind = kind;
}

void Parser::string(std::uint8_t byte, EventSink& sink) {
  held_ = std::min(held_ + 1, max_held_bytes);
  if (string_escape_) {
    if (byte == '\\') {
      reset();
      return;
    }
    // An ESC that is not ST ends the string and begins what follows.
    reset();
    ground(esc, sink);
    parse(byte, sink);
    return;
  }
  if (remaining_ > 0) {  // inside a character of the string's UTF-8 text
    if ((byte & 0xC0) == 0x80) {
      if (lead_ == 0xC2 && byte == 0x9C) {  // ST, UTF-8-encoded
        reset();
        return;
      }
      --remaining_;
      lead_ = 0;
      return;
    }
    remaining_ = 0;  // a broken character: this byte stands alone
    lead_ = 0;
  }
  switch (byte) {
    case 0x9C:  // ST
    case 0x07:  // BEL, which xterm also takes as the end of an OSC
    case 0x18:  // CAN and SUB abort a string
    case 0x1A:
      reset();
      return;
    case esc:
      string_escape_ = true;
      return;
    default:
      break;
  }
  if (byte >= 0xC2 && byte <= 0xF4) {
    lead_ = byte;
    remaining_ = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
  }
}

void Parser::escape(std::uint8_t byte, EventSink& sink) {
  if (byte == '[' || byte == 'O') {
    // ESC ESC [ is rxvt's and screen's Alt with a sequence.
    escaped_ = escapes_ == 2;
    escapes_ = 0;
    begin_sequence(byte == '[' ? EventKind::csi : EventKind::ss3, false);
    return;
  }
  if (byte == esc) {
    if (escapes_ == 2) emit_character(esc, false, sink);  // of three ESCs the first is Esc
    escapes_ = 2;
    held_ = 2;
    return;
  }
  // ESC and a key at once: Alt with that key. Of ESC ESC x the first ESC is Esc.
  if (escapes_ == 2) emit_character(esc, false, sink);
  escapes_ = 0;
  escaped_ = true;
  held_ = 1;
  state_ = State::ground;
  ground(byte, sink);
}

void Parser::sequence(std::uint8_t byte, EventSink& sink) {
  if (held_ >= max_held_bytes) {
    state_ = State::ignore;  // too long to be anything we know: drop it up to its final byte
    if (byte >= 0x40) reset();
    return;
  }
  ++held_;
  const bool csi = event_.kind == EventKind::csi;
  if (byte >= 0x40) {
    if (csi && sequence_empty() && byte == '[') {
      state_ = State::bracket;
    } else if (csi && sequence_empty() && byte == 'M') {
      state_ = State::mouse;
      remaining_ = 3;
    } else {
      complete(byte, sink);
    }
    return;
  }
  if (byte >= 0x3C) {  // a private marker: first, and only in a CSI
    if (csi && sequence_empty()) {
      event_.marker = byte;
    } else {
      malformed_ = true;
    }
    return;
  }
  if (byte >= 0x30) {  // digits, ';' between parameters, ':' before a sub-parameter
    bool fits = event_.intermediate == 0;
    if (byte == ';') {
      if (event_.params.size() == 0) fits = fits && event_.params.begin_parameter();
      fits = fits && event_.params.begin_parameter();
    } else if (byte == ':') {
      fits = fits && event_.params.begin_sub_parameter();
    } else {
      event_.params.add_digit(byte - '0');
    }
    if (!fits) malformed_ = true;
    return;
  }
  // Intermediate bytes 0x20-0x2F. rxvt ends its Shift forms of the editing keys with '$' (CSI 2 $
  // for Shift-Ins); the host asks no ANSI-mode DECRQM, whose answers would begin the same way.
  if (byte == '$' && csi && event_.marker == 0 && event_.intermediate == 0 &&
      event_.params.size() > 0 && !malformed_) {
    complete(byte, sink);
    return;
  }
  if (event_.intermediate != 0) malformed_ = true;  // no key or reply has two
  event_.intermediate = byte;
}

void Parser::complete(std::uint8_t final_byte, EventSink& sink) {
  event_.final_byte = final_byte;
  event_.escaped = escaped_;
  if (malformed_) {
    reset();
    return;
  }
  const Parameters& p = event_.params;
  const bool plain = event_.intermediate == 0 && event_.kind == EventKind::csi;
  if (plain && event_.marker == '?' && final_byte == 'u') {
    event_.kind = EventKind::kitty_flags;
  } else if (plain && event_.marker == '?' && final_byte == 'c') {
    event_.kind = EventKind::device_attributes;
  } else if (event_.kind == EventKind::csi && event_.marker == '?' && event_.intermediate == '$' &&
             final_byte == 'y') {
    event_.kind = EventKind::mode_report;
  } else if (plain && final_byte == 'R' && p.size() >= 2 &&
             (event_.marker == '?' ||
              (event_.marker == 0 && (cursor_report_expected_ || p.get(0, 1) != 1)))) {
    event_.kind = EventKind::cursor_report;
    cursor_report_expected_ = false;
  }
  const bool reply = event_.kind != EventKind::csi && event_.kind != EventKind::ss3;
  if (reply && escaped_) {
    // An ESC typed just before the terminal answered: the Esc key, not Alt with the answer.
    emit_character(esc, false, sink);
    event_.escaped = false;
  }
  sink.event(event_);
  reset();
}

}  // namespace host::keyboard
