#pragma once
// The processor's state after a program ran in-process: on x86-64 the x87 is initialised again, as
// the test framework expects it (processor_x86_64.cpp); other processors keep no such state
// (processor_generic.cpp).

namespace fake {

void reset_processor();

}  // namespace fake
