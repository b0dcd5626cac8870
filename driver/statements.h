#pragma once
// The test's statements and module variables, written once over the arithmetic path; each path's
// routine (driver/paths.h) instantiates them.

#include "driver/counting_pass.h"
#include "driver/test_driver.h"
#include "runtime/console_operations.h"

namespace driver::statements {

using rt::LineMode;

// Module variables (test_driver.cpp).
extern float counts;
extern float start_seconds;
extern float stop_seconds;
extern volatile float work_value;  // written every pass, never read
extern rt::String reply;

// Constants.
inline const float zero = 0.0f;
inline const rt::String report_label("Counts,Seconds,Counts/Sec: ");
inline const rt::String decision_prompt(
    "Press <Esc> to quit-any other key to restart (Counts,time reset to 0)");
inline const rt::String closing_text("Program terminated");

// The statements, inlined into one routine per path.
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

}  // namespace driver::statements
