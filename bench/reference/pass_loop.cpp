// The driver's pass in a plain loop, for counting its instructions (scripts/pass_instructions.sh
// runs it under callgrind, collecting inside run_passes only):
//
//   pass_loop coprocessor|emulator|minimal|raw PASSES
//
// The passes are spread over the count's whole range (sixteen blocks, each starting 2^20 further
// on), so that the count's single-precision rounding takes its usual paths.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "bench/reference/minimal_x87_pass.h"
#include "bench/reference/raw_x87_pass.h"
#include "driver/counting_pass.h"
#include "runtime/fp/emulated_fpu.h"
#include "runtime/fp/fp_support.h"
#include "runtime/fp/hardware_fpu.h"

namespace {

float counts = 0.0f;
volatile float work_value = 0.0f;

template <class Pass>
[[gnu::noinline]] void run_passes(std::uint32_t passes, Pass pass) {
  constexpr std::uint32_t blocks = 16;
  for (std::uint32_t block = 0; block < blocks; ++block) {
    counts = static_cast<float>(block << 20);
    for (std::uint32_t i = 0; i < passes / blocks; ++i) pass();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view path = argc > 1 ? argv[1] : "";
  const auto passes = static_cast<std::uint32_t>(argc > 2 ? std::atol(argv[2]) : 1 << 16);
  const std::uint16_t control = rt::fp::run_time_control_word;
  asm volatile("fninit\n\tfldcw %0" : : "m"(control));
  rt::fp::emulator_environment = {};
  if (path == "coprocessor") {
    run_passes(passes, [] { driver::counting_pass<rt::fp::HardwareFpu>(counts, work_value); });
  } else if (path == "emulator") {
    run_passes(passes, [] { driver::counting_pass<rt::fp::EmulatedFpu>(counts, work_value); });
  } else if (path == "minimal") {
    run_passes(passes, [] { reference::minimal_x87_pass(counts, work_value); });
  } else if (path == "raw") {
    run_passes(passes, [] { reference::raw_x87_pass(counts, work_value); });
  } else {
    std::fprintf(stderr, "usage: pass_loop coprocessor|emulator|minimal|raw PASSES\n");
    return 2;
  }
  std::printf("%s %u passes, last count %.0f\n", argv[1], passes, static_cast<double>(counts));
  return 0;
}
