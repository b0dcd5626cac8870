#pragma once
// The main module (the test driver) as the run time knows it: its descriptor, fixed when the
// program is built, and its code, kept in a section of its own, so that an address can be told to
// lie in the main module and shown as an offset from the start of its code.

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

// Places a function's code in the main module, and keeps it out of line so that it stays there.
#define MAIN_MODULE_CODE [[gnu::section("driver_code"), gnu::noinline]]

// Whether the address lies in the main module's code.
bool in_main_module(std::uintptr_t address);
// The address's offset from the start of the main module's code; 0 for an address outside it.
std::uintptr_t main_module_offset(std::uintptr_t address);

}  // namespace rt
