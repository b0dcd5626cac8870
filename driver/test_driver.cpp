#include "driver/test_driver.h"

#include "driver/paths.h"
#include "driver/statements.h"
#include "runtime/fp/emulated_fpu.h"
#include "runtime/fp/fp_support.h"

namespace driver {

namespace statements {
float counts = 0.0f;
float start_seconds = 0.0f;
float stop_seconds = 0.0f;
volatile float work_value = 0.0f;
rt::String reply;
}  // namespace statements

[[noreturn]] MAIN_MODULE_CODE void run_on_emulator() { statements::run<rt::fp::EmulatedFpu>(); }

// The path was fixed by fp_init; choosing it here, once, leaves each pass without a dispatch. The
// driver's code is the main module's (MAIN_MODULE_CODE), so that a fault is reported at its place
// in the driver.
MAIN_MODULE_CODE void test_main() {
  if (rt::fp::coprocessor_in_use()) run_on_coprocessor();
  run_on_emulator();
}

void zero_module_variables() {
  using namespace statements;
  counts = 0.0f;
  start_seconds = 0.0f;
  stop_seconds = 0.0f;
  work_value = 0.0f;
  reply = rt::String();
}

}  // namespace driver
