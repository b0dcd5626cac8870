#pragma once
// Runs a statement as the main module of a whole build over the fake host, and the facts of each
// build that the tests vary or expect.

#include <cstdint>
#include <functional>
#include <string>

#include "tests/fake_host/fake_host.h"

namespace fp_test {

struct Outcome {
  int status = -1;
  std::uint16_t error = 0;  // the run-time error reported, 0 for none
  std::string stdout_bytes;
};

// The build's start-up, then `statement` as the module's routine, then the normal end. Standard
// output goes to a file, so that its bytes are captured and no exit prompt waits.
Outcome run_program(fake::Config config, std::function<void()> statement);

// Defined per build: the machine's answer to "is a coprocessor present?", and whether a coprocessor
// error waits for the next standalone wait (KOLVEX) or arrives at once (ZANDRY).
void set_machine_coprocessor(bool present);
void use_host_coprocessor_answer();
extern const bool errors_wait_for_standalone_wait;
extern const std::string& module_name;

}  // namespace fp_test
