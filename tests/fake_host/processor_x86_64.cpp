#include "tests/fake_host/processor.h"

namespace fake {

void reset_processor() {
  asm volatile("fninit");
}

}  // namespace fake
