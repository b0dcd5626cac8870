#include "driver/paths.h"
#include "driver/statements.h"
#include "runtime/fp/hardware_fpu.h"

namespace driver {

[[noreturn]] MAIN_MODULE_CODE void run_on_coprocessor() {
  statements::run<rt::fp::HardwareFpu>();
}

}  // namespace driver
