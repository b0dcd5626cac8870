// The driver's pass on the coprocessor and on the emulator, beside the minimal x87 sequence that
// gives its results and a raw x87 loop of its own instructions; and the two x87 steps that pow
// avoids on the coprocessor.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/reference/minimal_x87_pass.h"
#include "bench/reference/raw_x87_pass.h"
#include "driver/counting_pass.h"
#include "runtime/fp/emulated_fpu.h"
#include "runtime/fp/fp_support.h"
#include "runtime/fp/hardware_fpu.h"

namespace {

constexpr std::uint16_t default_control_word = 0x037F;

float counts = 0.0f;
volatile float work_value = 0.0f;

// The x87 as the program sets it, for the length of one benchmark.
class ProgramControlWord {
 public:
  ProgramControlWord() { set(rt::fp::run_time_control_word); }
  ~ProgramControlWord() {
    asm volatile("fnclex");
    set(default_control_word);
  }

 private:
  static void set(std::uint16_t control) { asm volatile("fldcw %0" : : "m"(control)); }
};

void BM_MinimalX87Pass(benchmark::State& state) {
  const ProgramControlWord program_word;
  counts = 0.0f;
  for (auto _ : state) reference::minimal_x87_pass(counts, work_value);
}
BENCHMARK(BM_MinimalX87Pass);

void BM_RawX87Pass(benchmark::State& state) {
  const ProgramControlWord program_word;
  counts = 0.0f;
  for (auto _ : state) reference::raw_x87_pass(counts, work_value);
}
BENCHMARK(BM_RawX87Pass);

void BM_DriverPassCoprocessor(benchmark::State& state) {
  const ProgramControlWord program_word;
  counts = 0.0f;
  for (auto _ : state) driver::counting_pass<rt::fp::HardwareFpu>(counts, work_value);
}
BENCHMARK(BM_DriverPassCoprocessor);

// The same pass with pow as exact as the emulator's: the working word loaded and the flags cleared
// on every call. The difference is what pow's economy on the coprocessor saves.
struct CoprocessorWithExactPow : rt::fp::HardwareFpu {
  static constexpr bool cheap_control = true;
};

void BM_DriverPassCoprocessorExactPow(benchmark::State& state) {
  const ProgramControlWord program_word;
  counts = 0.0f;
  for (auto _ : state) driver::counting_pass<CoprocessorWithExactPow>(counts, work_value);
}
BENCHMARK(BM_DriverPassCoprocessorExactPow);

void BM_DriverPassEmulator(benchmark::State& state) {
  rt::fp::fp_reset();  // the emulator's control word 0x1332, flags clear
  counts = 0.0f;
  for (auto _ : state) driver::counting_pass<rt::fp::EmulatedFpu>(counts, work_value);
}
BENCHMARK(BM_DriverPassEmulator);

// What pow saves on the coprocessor: an FLDCW that changes the masks (a pair, there and back) ...
void BM_FldcwChangingMasksPair(benchmark::State& state) {
  const ProgramControlWord program_word;
  const std::uint16_t working = 0x133A;
  const std::uint16_t saved = rt::fp::run_time_control_word;
  for (auto _ : state) asm volatile("fldcw %0\n\tfldcw %1" : : "m"(working), "m"(saved));
}
BENCHMARK(BM_FldcwChangingMasksPair);

// ... and an FNCLEX with the precision flag set (raised again by an inexact division each time),
// beside the division alone.
void BM_InexactDivide(benchmark::State& state) {
  const ProgramControlWord program_word;
  for (auto _ : state) {
    asm volatile("fld1\n\tfldl2e\n\tfdivrp\n\tfstp %%st(0)" : : : "st", "st(1)");
  }
}
BENCHMARK(BM_InexactDivide);

void BM_InexactDivideThenFnclex(benchmark::State& state) {
  const ProgramControlWord program_word;
  for (auto _ : state) {
    asm volatile("fld1\n\tfldl2e\n\tfdivrp\n\tfstp %%st(0)\n\tfnclex" : : : "st", "st(1)");
  }
}
BENCHMARK(BM_InexactDivideThenFnclex);

}  // namespace
