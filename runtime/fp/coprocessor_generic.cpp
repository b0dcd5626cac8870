// No coprocessor on this processor: the machine answers that there is none, fp_init never
// chooses one, and nothing here is ever asked to act.
#include "runtime/fp/coprocessor.h"

namespace rt::fp::coprocessor {

void install() {}
void initialise(std::uint16_t) {}
void remove() {}

}  // namespace rt::fp::coprocessor
