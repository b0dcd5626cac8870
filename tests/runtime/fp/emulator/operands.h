// Operands that exercise the x87's special cases: every class of encoding, the limits of the
// working format and of single, values on the rounding boundaries of 24, 53 and 64 bits, typical
// scales.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/fp/extended.h"

namespace emu {

// Two or three operands to a line, with what they are; `one` is the significand of 1 (the integer
// bit alone).
// clang-format off
inline const std::vector<Extended> special_operands = [] {
  constexpr std::uint64_t one = extended_integer_bit;
  return std::vector<Extended>{
      {0, 0x0000}, {0, 0x8000},                                      // zeros
      {1, 0x0000}, {0x7FFFFFFFFFFFFFFF, 0x0000},                     // denormals
      {0x4000000000000000, 0x8000}, {0x0000000080000001, 0x0000},    //
      {one, 0x0000}, {0xC000000000000001, 0x8000},                   // pseudo-denormals
      {0x4000000000000000, 0x3FFF}, {0, 0x4000}, {1, 0x7FFE},        // unnormals
      {0, 0x7FFF}, {0x4000000000000001, 0x7FFF}, {1, 0xFFFF},        // pseudo-infinity, pseudo-NaNs
      {one, 0x7FFF}, {one, 0xFFFF},                                  // infinities
      {0xC000000000000000, 0x7FFF}, {0xC000000000000001, 0xFFFF},    // quiet NaNs
      {0xE000000000000000, 0x7FFF}, {0xFFFFFFFFFFFFFFFF, 0x7FFF},    //
      {0xC000000000000000, 0xFFFF},                                  // the indefinite
      {0x8000000000000001, 0x7FFF}, {0xA000000000000000, 0xFFFF},    // signalling NaNs
      {0xBFFFFFFFFFFFFFFF, 0x7FFF}, {0xC000000000000001, 0x7FFF},    //
      {one, 0x3FFF}, {one, 0xBFFF}, {one, 0x4000}, {one, 0x3FFE},    // 1, -1, 2, 0.5
      {0xC000000000000000, 0x4000}, {0xC000000000000000, 0xBFFF},    // 3, -1.5
      {0xFFFFFFFFFFFFFFFF, 0x7FFE}, {0xFFFFFFFFFFFFFFFF, 0xFFFE},    // largest normals
      {one, 0x7FFE}, {one, 0x7FFD},                                  //
      {one, 0x0001}, {one, 0x8001}, {0xFFFFFFFFFFFFFFFF, 0x0001},    // smallest normals
      {one | 1, 0x0001}, {one, 0x0002},                              //
      {0xFFFFFF0000000000, 0x407E}, {0xFFFFFF8000000000, 0x407E},    // single's largest, and beyond
      {one, 0x3F81}, {0xFFFFFF8000000000, 0x3F80},                   // single's smallest normal
      {one, 0x3F6A}, {one, 0x3F69}, {0xC000000000000000, 0x3F69},    // 2^-149, 2^-150, 1.5 * 2^-150
      {one, 0x407F}, {one, 0x3F00},                                  // single overflow, underflow
      {0x8000008000000000, 0x3FFF}, {0x8000018000000000, 0x3FFF},    // halfway at 24 bits
      {0x8000008000000001, 0x3FFF}, {0x8000007FFFFFFFFF, 0xBFFF},    //
      {0xFFFFFF8000000000, 0x3FFF}, {0x8000018000000000, 0xBFFF},    // a carry into 2, odd below -1
      {0x8000000000000400, 0x3FFF}, {0x8000000000000C00, 0x3FFF},    // halfway at 53 bits
      {0x8000000000000401, 0xBFFF}, {0xFFFFFFFFFFFFFC00, 0x3FFF},    //
      {one, 0x3FBF}, {one, 0xBFBF}, {0xC000000000000000, 0x3FBE},    // 2^-64, -2^-64, 1.5 * 2^-65
      {0xFFFFFFFFFFFFFFFF, 0x3FFF}, {one | 1, 0x3FFF},               // 2 - 2^-63, 1 + 2^-63
      {0xFFFFFFFFFFFFFFFF, 0x3FFE}, {0xFFFFFF7FFFFFFFFF, 0x3FFE},    //
      {one, 0x400D}, {one, 0xC00D}, {0xFFFE000000000000, 0x400E},    // scales 16384, -16384, 65534
      {one, 0x403E}, {one, 0x403F}, {one, 0xC040}, {one, 0x401F},    // 2^63, 2^64, -2^65, 2^32
      {0xC000000000000000, 0x3FFE}, {0xC000000000000000, 0xBFFE},    // 0.75, -0.75
      {0xA000000000000000, 0x3FFF}, {0xE000000000000000, 0xC000},    // 1.25, -3.5
      {0xB000000000000000, 0x4002},                                  // 11
      {0xFFFFFFFE00000001, 0x4000}, {0xFFFFFFFE00000002, 0x4000},    // (2^32 - 1)^2 × 2^-62, + 2^-62
      {0xFFFFFFFE00000000, 0x4000}, {0x8000000000000001, 0x4000},    // roots just off a boundary
  };
}();
// clang-format on

}  // namespace emu
