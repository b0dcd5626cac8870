// The processor's answer on any processor but x86-64: it has no x87, so the programs take the
// emulator.
#include "platform/host/host.h"

namespace host {

bool cpu_has_coprocessor() {
  return false;
}

}  // namespace host
