#pragma once
// Floating-point support: chooses once whether the coprocessor or the emulator carries out the
// program's arithmetic, keeps the control word 0x1332, and turns the exceptions that word leaves
// unmasked into run-time errors (runtime/fp/exception_codes.h).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/x87_words.h"
#include "runtime/fp/emulator/environment.h"
#include "runtime/fp/exception_codes.h"

namespace rt::fp {

using x87_words::run_time_control_word;

// Reads NO87 from the environment block's entries (echoing its value; an empty entry ends the block),
// else asks the port; installs the chosen path. Returns whether the coprocessor is in use.
bool fp_init(const std::vector<std::string>& environment);
// Empty evaluation stack, clear flags (the coprocessor re-initialised when in use), control word 0x1332.
void fp_reset();
// Undoes what fp_init installed.
void fp_terminate();

bool coprocessor_in_use();

// The emulator's control and status word, reset by fp_reset.
extern emu::Environment emulator_environment;

// Reports the unmasked flags of `status` (never returns). Its return address is the place of the
// faulting operation.
[[noreturn, gnu::noinline, gnu::cold]] void report_emulated_exception(std::uint16_t status,
                                                                      bool square_root);

}  // namespace rt::fp
