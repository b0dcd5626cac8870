// The processor's answer on x86-64: every x86-64 processor has the x87.
#include "platform/host/host.h"

namespace host {

bool cpu_has_coprocessor() {
  return true;
}

}  // namespace host
