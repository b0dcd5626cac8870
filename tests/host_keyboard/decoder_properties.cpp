#include "decoder_properties.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace host {
namespace {

// Scan codes of keys without character, written out independently of the decoder's tables.
constexpr std::array<std::uint8_t, 20> kGreyScans = {0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50,
                                                     0x51, 0x52, 0x53, 0x73, 0x74, 0x75, 0x76,
                                                     0x77, 0x84, 0x8D, 0x91, 0x92, 0x93};

bool is_known_scan(std::uint8_t s) {
  const auto in = [s](int low, int high) { return s >= low && s <= high; };
  return s == 0x03 || in(0x0E, 0x1C) || in(0x1E, 0x29) || in(0x2B, 0x35) || in(0x3B, 0x44) ||
         in(0x47, 0x49) || in(0x4B, 0x4D) || in(0x4F, 0x71) || in(0x73, 0x8D) || s == 0x8F ||
         in(0x91, 0x94) || in(0x97, 0x99) || s == 0x9B || s == 0x9D || in(0x9F, 0xA3) || s == 0xA6;
}

bool is_enhanced_only_scan(std::uint8_t s) {
  return s == 0x4C || s == 0x8D || s == 0x8F || (s >= 0x91 && s <= 0xA6);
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

std::string check_decoder(std::span<const std::uint8_t> data) {
  if (data.empty()) return {};
  const std::uint8_t setting = data[0];
  const std::span<const std::uint8_t> input = data.subspan(1);
  const KeyboardDecoder::Options options{.enhanced_keyboard = (setting & 1) != 0};
  const auto make = [&] {
    KeyboardDecoder decoder(options);
    decoder.set_kitty_keyboard((setting & 2) != 0);
    if (setting & 4) decoder.expect_cursor_report();
    return decoder;
  };

  KeyboardDecoder whole = make();
  std::vector<Keystroke> whole_keys;
  whole.feed(input, whole_keys);

  // Byte by byte: the same keys, and never more held than the bound.
  KeyboardDecoder single = make();
  std::vector<Keystroke> single_keys;
  for (std::size_t i = 0; i < input.size(); ++i) {
    single.feed(input.subspan(i, 1), single_keys);
    if (single.held_bytes() > KeyboardDecoder::kMaxHeldBytes) {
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
  KeyboardDecoder flushing = make();
  std::vector<Keystroke> keys;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const std::size_t before = keys.size();
    flushing.feed(input.subspan(i, 1), keys);
    if (flushing.has_pending()) flushing.flush_pending(keys);
    if (flushing.has_pending() || flushing.held_bytes() > KeyboardDecoder::kMaxHeldBytes) {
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
