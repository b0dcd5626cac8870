#include "driver/paths.h"
#include "runtime/main_module.h"

namespace driver {

[[noreturn]] MAIN_MODULE_CODE void run_on_coprocessor() {
  run_on_emulator();
}

}  // namespace driver
