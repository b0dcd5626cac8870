// No coprocessor: fp_init never chooses one, so nothing here is ever asked to act.
#include "runtime/fp/coprocessor.h"

namespace rt::fp::coprocessor {

bool available() {
  return false;
}
void install() {}
void initialise(std::uint16_t) {}
void remove() {}

}  // namespace rt::fp::coprocessor
