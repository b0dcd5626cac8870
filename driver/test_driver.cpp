#include "driver/test_driver.h"

#include "driver/counting_pass.h"
#include "runtime/console_operations.h"
#include "runtime/fp/emulated_fpu.h"
#include "runtime/fp/fp_support.h"
#include "runtime/fp/hardware_fpu.h"

namespace driver {
namespace {

using rt::LineMode;

// Module variables.
float counts = 0.0f;
float start_seconds = 0.0f;
float stop_seconds = 0.0f;
volatile float work_value = 0.0f;  // written every pass, never read
rt::String reply;

// Constants.
const float zero = 0.0f;
const rt::String report_label("Counts,Seconds,Counts/Sec: ");
const rt::String decision_prompt(
    "Press <Esc> to quit-any other key to restart (Counts,time reset to 0)");
const rt::String closing_text("Program terminated");

// The statements, written once over the arithmetic path and inlined into one routine per path.
template <class Fpu>
[[noreturn, gnu::always_inline]] inline void run() {
  rt::print_text(build_texts.banner, LineMode::end_line);
  reply = rt::key_wait();
  for (;;) {
    rt::print_text(build_texts.running_line, LineMode::end_line);
    Fpu::store(counts, Fpu::load(zero));
    start_seconds = rt::clock_seconds();
    do {
      counting_pass<Fpu>(counts, work_value);
    } while (rt::string_equal(rt::key_poll(), rt::empty_string));
    stop_seconds = rt::clock_seconds();
    rt::print_text(rt::empty_string, LineMode::end_line);

    rt::print_text(report_label, LineMode::keep_open);
    rt::print_number(counts, LineMode::keep_open);
    float seconds;
    Fpu::store(seconds, Fpu::subtract(Fpu::load(stop_seconds), Fpu::load(start_seconds)));
    Fpu::wait();
    rt::print_number(seconds, LineMode::keep_open);
    float rate;
    Fpu::store(rate, Fpu::divide(Fpu::load(counts),
                                 Fpu::subtract(Fpu::load(stop_seconds), Fpu::load(start_seconds))));
    Fpu::wait();
    rt::print_number(rate, LineMode::end_line);

    rt::print_text(rt::empty_string, LineMode::end_line);
    rt::print_text(decision_prompt, LineMode::end_line);
    reply = rt::key_wait();
    if (rt::string_equal(reply, rt::char_string(27))) break;
  }
  rt::print_text(rt::empty_string, LineMode::end_line);
  rt::print_text(closing_text, LineMode::end_line);
  rt::program_end();
  rt::module_end();
}

[[noreturn]] MAIN_MODULE_CODE void run_on_coprocessor() { run<rt::fp::HardwareFpu>(); }
[[noreturn]] MAIN_MODULE_CODE void run_on_emulator() { run<rt::fp::EmulatedFpu>(); }

}  // namespace

// The path was fixed by fp_init; choosing it here, once, leaves each pass without a dispatch. The
// driver's code is the main module's (MAIN_MODULE_CODE), so that a fault is reported at its place
// in the driver.
MAIN_MODULE_CODE void test_main() {
  if (rt::fp::coprocessor_in_use()) run_on_coprocessor();
  run_on_emulator();
}

void zero_module_variables() {
  counts = 0.0f;
  start_seconds = 0.0f;
  stop_seconds = 0.0f;
  work_value = 0.0f;
  reply = rt::String();
}

}  // namespace driver
