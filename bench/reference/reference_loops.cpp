// The loops that scripts/measure.sh sets beside the programs' passes per second: the minimal x87
// sequence (the fewest instructions that give the pass's results), the raw x87 pass (the
// instructions of the program's own pass, nothing around them) and the same work done by libm's
// powl and sqrtl. Each runs for the seconds given and prints its time per pass in nanoseconds; a
// second argument (minimal, raw or powl) runs one of them alone:
//
//   reference_loops 0.5   ->   minimal_x87_ns 36.90
//                              raw_x87_ns 40.81
//                              powl_ns 548.2
//
// The count goes round below the single's ceiling, as in the programs' runs.
#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "bench/reference/minimal_x87_pass.h"
#include "bench/reference/raw_x87_pass.h"

namespace {

float counts = 0.0f;
volatile float work_value = 0.0f;

double now_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void set_control_word(std::uint16_t control) {
  asm volatile("fldcw %0" : : "m"(control));
}

// Runs `pass` in blocks until `seconds` have gone by; the nanoseconds per pass.
template <class Pass>
double time_per_pass(double seconds, std::uint32_t block, Pass pass) {
  constexpr std::uint32_t round_length = 1u << 23;
  counts = 0.0f;
  std::uint64_t passes = 0;
  const double start = now_seconds();
  double elapsed = 0.0;
  do {
    for (std::uint32_t i = 0; i < block; ++i) pass();
    passes += block;
    if (passes % round_length == 0) counts = 0.0f;
    elapsed = now_seconds() - start;
  } while (elapsed < seconds);
  return elapsed * 1e9 / static_cast<double>(passes);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 0.5;
  const std::string_view only = argc > 2 ? argv[2] : "";
  constexpr std::uint16_t run_time_control_word = 0x1332;
  constexpr std::uint16_t default_control_word = 0x037F;

  if (only.empty() || only == "minimal") {
    set_control_word(run_time_control_word);
    const double minimal =
        time_per_pass(seconds, 1u << 16, [] { reference::minimal_x87_pass(counts, work_value); });
    asm volatile("fnclex");
    set_control_word(default_control_word);
    std::printf("minimal_x87_ns %.3f\n", minimal);
  }
  if (only.empty() || only == "raw") {
    set_control_word(run_time_control_word);
    const double raw =
        time_per_pass(seconds, 1u << 16, [] { reference::raw_x87_pass(counts, work_value); });
    asm volatile("fnclex");
    set_control_word(default_control_word);
    std::printf("raw_x87_ns %.3f\n", raw);
  }
  if (only.empty() || only == "powl") {
    // libm runs under the default control word, every exception masked.
    const double libm = time_per_pass(seconds, 1u << 10, [] {
      counts = counts + 1.0f;
      const long double c = counts;
      work_value =
          static_cast<float>(powl(c, static_cast<long double>(driver::pass_hundredth)) * sqrtl(c));
    });
    std::printf("powl_ns %.3f\n", libm);
  }
  return 0;
}
