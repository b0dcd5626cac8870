#pragma once
// The stand-in's interrupt vectors that reach the host's processor traps: the non-maskable interrupt
// (vector 2), by which the coprocessor signals its errors, and the divide error (vector 0).
// Set through DOS function 25h, read back with 35h; the previous handler is kept for restoring.

#include <cstdint>

namespace dos {

struct CoprocessorError {
  std::uint16_t status = 0;
  std::uint16_t control = 0;
  std::uint16_t opcode = 0;
  std::uintptr_t address = 0;
};
enum class NmiAction { resume, divert };
// Runs in the interrupt (signal) context: only records.
using NmiHandler = NmiAction (*)(const CoprocessorError&);

void set_coprocessor_error_vector(NmiHandler handler, void (*divert_to)());
void restore_coprocessor_error_vector();

// Vector 0: the divide error diverts to the handler, which never returns; `address` is the fault.
void set_divide_error_vector(void (*handler)(std::uintptr_t address));
void restore_divide_error_vector();

}  // namespace dos
