#include "tests/platform/host/keyboard/decoder_properties.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "platform/host/keyboard/parser.h"

namespace host {
namespace {

using keyboard::Decoder;
using keyboard::Event;
using keyboard::EventKind;
using keyboard::Parser;

// Collects events as comparable text, and checks each one.
class Recorder final : public keyboard::EventSink {
 public:
  void event(const Event& e) override {
    std::string text(1, static_cast<char>(e.kind));
    text += e.escaped ? 'e' : '-';
    text += std::to_string(static_cast<std::uint32_t>(e.code_point));
    text += {static_cast<char>(e.marker), static_cast<char>(e.intermediate),
             static_cast<char>(e.final_byte)};
    for (std::size_t i = 0; i < e.params.size(); ++i) {
      for (std::size_t j = 0; j < e.params.values(i); ++j) {
        text += (j == 0 ? ';' : ':') + std::to_string(e.params.sub(i, j, -1));
      }
    }
    events.push_back(text);
    if (!fault.empty()) return;
    if (e.kind == EventKind::character && e.code_point > 0x10FFFF)
      fault = "code point out of range";
    if (e.kind == EventKind::character && e.code_point >= 0xD800 && e.code_point <= 0xDFFF) {
      fault = "surrogate code point";
    }
    if (e.kind == EventKind::character && e.code_point >= 0x80 && e.code_point < 0xA0) {
      fault = "C1 control as a character";
    }
    if (e.params.size() > keyboard::Parameters::max_parameters) fault = "too many parameters";
    for (std::size_t i = 0; i < e.params.size(); ++i) {
      if (e.params.get(i, 0) > keyboard::Parameters::max_value) fault = "parameter above bound";
    }
  }
  std::vector<std::string> events;
  std::string fault;
};

// Scan codes of the 101-key keyboard's grey keys, written out independently of the decoder's
// tables.
constexpr std::array<std::uint8_t, 20> kGreyScans = {0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50,
                                                     0x51, 0x52, 0x53, 0x73, 0x74, 0x75, 0x76,
                                                     0x77, 0x84, 0x8D, 0x91, 0x92, 0x93};

// Keys without character: Alt-Esc, Ctrl-2, Alt with the main keys, Shift-Tab, the function,
// cursor and editing keys in their forms, Ctrl and Alt with the keypad's operators.
bool is_known_scan(std::uint8_t s) {
  const auto in = [s](int low, int high) { return s >= low && s <= high; };
  return s == 0x01 || s == 0x03 || in(0x0E, 0x1C) || in(0x1E, 0x29) || in(0x2B, 0x35) ||
         s == 0x37 || in(0x3B, 0x44) || in(0x47, 0x4E) || in(0x4F, 0x99) || s == 0x9B ||
         s == 0x9D || in(0x9F, 0xA6);
}

// Of those, the keys only the 101-key keyboard has.
bool is_enhanced_only_scan(std::uint8_t s) {
  return s == 0x37 || s == 0x4A || s == 0x4C || s == 0x4E || s == 0x8D || s == 0x8E || s == 0x8F ||
         (s >= 0x90 && s <= 0xA6);
}

std::string describe(const char* what, std::size_t at, Keystroke key) {
  char text[96];
  std::snprintf(text, sizeof text, "%s at input byte %zu: (0x%02X, 0x%02X)", what, at,
                key.character, key.scan);
  return text;
}

}  // namespace

bool is_valid_keystroke(Keystroke key, bool enhanced_keyboard) {
  if (key.character == 0) {
    return is_known_scan(key.scan) && (enhanced_keyboard || !is_enhanced_only_scan(key.scan));
  }
  if (key.character == 0xE0 && key.scan != 0) {
    return enhanced_keyboard &&
           std::find(kGreyScans.begin(), kGreyScans.end(), key.scan) != kGreyScans.end();
  }
  return true;
}

std::string check_parser(std::span<const std::uint8_t> data) {
  Parser whole;
  Recorder whole_events;
  whole.feed(data, whole_events);
  Parser single;
  Recorder single_events;
  for (std::size_t i = 0; i < data.size(); ++i) {
    single.feed(data.subspan(i, 1), single_events);
    if (single.held_bytes() > Parser::max_held_bytes) {
      return "parser: held_bytes above the bound at input byte " + std::to_string(i);
    }
    if (single.held_bytes() == 0 && single.holding()) {
      return "parser: holding with nothing held at input byte " + std::to_string(i);
    }
  }
  if (single_events.events != whole_events.events) {
    return "parser: byte-by-byte events differ from parsing whole";
  }
  whole.flush(whole_events);
  single.flush(single_events);
  if (single_events.events != whole_events.events) return "parser: flush differs";
  if (whole.holding() || whole.held_bytes() != 0) return "parser: held after flush";
  if (!whole_events.fault.empty()) return "parser: " + whole_events.fault;
  return {};
}

std::string check_decoder(std::span<const std::uint8_t> data) {
  if (data.empty()) return {};
  const std::uint8_t setting = data[0];
  const std::span<const std::uint8_t> input = data.subspan(1);
  const Decoder::Options options{.enhanced_keyboard = (setting & 1) != 0};
  const auto make = [&] {
    Decoder decoder(options);
    if (setting & 4) decoder.expect_cursor_report();
    return decoder;
  };

  Decoder whole = make();
  std::vector<Keystroke> whole_keys;
  whole.feed(input, whole_keys);

  // Byte by byte, a CR LF in one read: the same keys, and never more held than the bound.
  Decoder single = make();
  std::vector<Keystroke> single_keys;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const bool cr_lf = input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n';
    single.feed(input.subspan(i, cr_lf ? 2 : 1), single_keys);
    if (cr_lf) ++i;
    if (single.held_bytes() > Decoder::max_held_bytes) {
      return "held_bytes above the bound at input byte " + std::to_string(i);
    }
    if (single.held_bytes() == 0 && single.has_pending()) {
      return "pending with nothing held at input byte " + std::to_string(i);
    }
  }
  if (single_keys != whole_keys) return "byte-by-byte decoding differs from decoding whole";
  if (single.replies().cursor_position != whole.replies().cursor_position ||
      single.replies().kitty_flags != whole.replies().kitty_flags ||
      single.replies().device_attributes != whole.replies().device_attributes) {
    return "byte-by-byte replies differ from decoding whole";
  }
  whole.flush_pending(whole_keys);
  single.flush_pending(single_keys);
  if (single_keys != whole_keys) return "flush_pending differs after byte-by-byte decoding";
  if (whole.has_pending() || whole.held_bytes() != 0) return "held after flush_pending";

  // A flush wherever the caller would time out: different keys, the same rules for each.
  Decoder flushing = make();
  std::vector<Keystroke> keys;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const std::size_t before = keys.size();
    flushing.feed(input.subspan(i, 1), keys);  // no CR LF in one read: each LF is a key
    if (flushing.has_pending()) flushing.flush_pending(keys);
    if (flushing.has_pending() || flushing.held_bytes() > Decoder::max_held_bytes) {
      return "held after flush_pending at input byte " + std::to_string(i);
    }
    for (std::size_t k = before; k < keys.size(); ++k) {
      if (!is_valid_keystroke(keys[k], options.enhanced_keyboard)) {
        return describe("invalid keystroke (flushing)", i, keys[k]);
      }
    }
  }
  for (const Keystroke key : whole_keys) {
    if (!is_valid_keystroke(key, options.enhanced_keyboard)) {
      return describe("invalid keystroke", input.size(), key);
    }
  }
  return {};
}

}  // namespace host
