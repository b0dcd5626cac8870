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
};

// The process entry of each build: runs the build's start-up sequence, then the module's main routine.
[[noreturn]] void program_start(const ModuleDescriptor& main_module);

}  // namespace rt
