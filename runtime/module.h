#pragma once
// The run time's description of the main module (the test driver), fixed when the program is built.

#include <array>
#include <cstddef>
#include <cstdint>

namespace rt {

struct ModuleDescriptor {
  std::array<char, 8> name{};  // padded with blanks
  std::uint16_t flags = 0;
  void (*zero_variables)() = nullptr;  // clears the module variable area
  void (*entry)() = nullptr;           // the module's main routine
  std::uint16_t frame_size = 0;        // the stack its main routine's frame takes
};

// The process entry of each build: runs the build's start-up sequence, then the module's main routine.
[[noreturn]] void program_start(const ModuleDescriptor& main_module);

// The start-up checks both builds share. The modules' flags ORed: 0x0004 with 0x0008 is a conflict
// that ends the start-up with error 0x9801.
void check_module_flags(std::uint16_t ored_flags);
// Enters the main module when the stack (stack_free bytes left) holds its frame and 10 bytes more,
// else error 0x9007; marks its frame as the current one, runs it, and ends the program.
[[noreturn]] void enter_main_module(const ModuleDescriptor& main_module, std::size_t stack_free);

}  // namespace rt
