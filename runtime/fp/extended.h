// The x87 working format: the first ten bytes of an x87 register or of an x86-64 `long double`.
#pragma once

#include <cstdint>
#include <cstring>

namespace emu {

// Bit layout of the 80-bit extended format: 64-bit significand with an explicit integer bit, then
// the sign (bit 15) and the 15-bit biased exponent.
struct Extended {
  std::uint64_t significand = 0;
  std::uint16_t sign_exponent = 0;

  friend bool operator==(const Extended&, const Extended&) = default;
};

inline constexpr int extended_bias = 16383;
inline constexpr std::uint16_t extended_max_exponent = 0x7FFF;
inline constexpr std::uint16_t extended_sign_bit = 0x8000;
inline constexpr std::uint64_t extended_integer_bit = 0x8000000000000000;
inline constexpr std::uint64_t extended_quiet_bit = 0x4000000000000000;
// The x87's default NaN ("indefinite"): sign 1, exponent all ones, integer and top fraction bit
// set.
inline constexpr Extended extended_indefinite{0xC000000000000000, 0xFFFF};
inline constexpr Extended extended_one{0x8000000000000000, 0x3FFF};

inline long double to_long_double(Extended x) {
  long double result = 0;
  std::memcpy(&result, &x.significand, 8);
  std::memcpy(reinterpret_cast<char*>(&result) + 8, &x.sign_exponent, 2);
  return result;
}

inline Extended from_long_double(long double x) {
  Extended result;
  std::memcpy(&result.significand, &x, 8);
  std::memcpy(&result.sign_exponent, reinterpret_cast<const char*>(&x) + 8, 2);
  return result;
}

inline constexpr bool is_negative(Extended x) {
  return (x.sign_exponent & extended_sign_bit) != 0;
}
inline constexpr std::uint16_t exponent_field(Extended x) {
  return x.sign_exponent & extended_max_exponent;
}

}  // namespace emu
