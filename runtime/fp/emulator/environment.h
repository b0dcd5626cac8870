// The software x87's control and status word and the status word's bits.
#pragma once

#include <cstdint>

#include "runtime/fp/extended.h"

namespace emu {

// Control and status word, laid out as the x87 lays them out.
struct Environment {
  std::uint16_t control = 0x1332;
  std::uint16_t status = 0;
};

namespace flag {
inline constexpr std::uint16_t invalid = 0x0001;
inline constexpr std::uint16_t denormal = 0x0002;
inline constexpr std::uint16_t zero_divide = 0x0004;
inline constexpr std::uint16_t overflow = 0x0008;
inline constexpr std::uint16_t underflow = 0x0010;
inline constexpr std::uint16_t precision = 0x0020;
inline constexpr std::uint16_t exceptions = 0x003F;
inline constexpr std::uint16_t stack_fault = 0x0040;  // the coprocessor's alone
inline constexpr std::uint16_t c0 = 0x0100;
inline constexpr std::uint16_t c1 = 0x0200;
inline constexpr std::uint16_t c2 = 0x0400;
inline constexpr std::uint16_t c3 = 0x4000;
inline constexpr std::uint16_t condition = c0 | c1 | c2 | c3;
}  // namespace flag

}  // namespace emu
