#pragma once
// The coprocessor's side of the floating-point support, for the processor built for: on x86-64 the
// x87 and its error handler (coprocessor_x86_64.cpp); elsewhere nothing, since the machine reports
// no coprocessor there and fp_init never chooses one (coprocessor_generic.cpp).

#include <cstdint>

namespace rt::fp::coprocessor {

// Installs the coprocessor's error handler with the port: a reportable code is held for the next
// standalone wait (KOLVEX) or diverts the program to the registered error handler at once.
void install();
// Empties the evaluation stack and clears the flags (FNINIT), then loads `control`.
void initialise(std::uint16_t control);
// Initialises the coprocessor and removes the error handler.
void remove();

}  // namespace rt::fp::coprocessor
