#pragma once
// The run time's description of the main module (the test driver), fixed when the program is built.

#include <array>
#include <cstdint>

namespace rt {

struct ModuleDescriptor {
  std::array<char, 8> name{};  // padded with blanks
  std::uint16_t flags = 0;
  void (*zero_variables)() = nullptr;  // clears the module variable area
  void (*entry)() = nullptr;           // the module's main routine
  std::uint16_t frame_size = 0;        // the stack its main routine's frame takes
};

}  // namespace rt
