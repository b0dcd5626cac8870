#pragma once
// Counted 8-bit strings in the console's character set, handed over by value.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace rt {

class String {
 public:
  static constexpr std::size_t max_length = 255;

  constexpr String() = default;
  // From a text (a literal of the program's own); longer texts are cut at max_length.
  constexpr explicit String(std::string_view text) {
    length_ = static_cast<std::uint8_t>(text.size() < max_length ? text.size() : max_length);
    for (std::size_t i = 0; i < length_; ++i) bytes_[i] = static_cast<std::uint8_t>(text[i]);
  }
  constexpr String(std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) {
      if (length_ == max_length) break;
      bytes_[length_++] = b;
    }
  }

  constexpr std::size_t size() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }
  constexpr std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }
  std::span<const std::uint8_t> bytes() const { return {bytes_.data(), length_}; }

 private:
  std::uint8_t length_ = 0;
  std::array<std::uint8_t, max_length> bytes_{};
};

// The run time's empty string constant, one object for the whole program; seen whole by every
// caller, so that comparing a poll's result with it costs no load when the poll found nothing.
inline constexpr String empty_string{};

}  // namespace rt
