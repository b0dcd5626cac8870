// The driver's pass on the coprocessor and on the emulator, beside a raw x87 loop of the same
// instructions; and the two x87 steps that pow avoids on the coprocessor.
#include <benchmark/benchmark.h>

#include <cstdint>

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

// The pass's instructions with nothing around them: the increment, pow's main path (its two
// examinations, the guard comparisons, y*log2 b, the split into n and f, 2^f, the test of n), the
// square root, the product and the wait.
void raw_pass() {
  static const float product_safe = 0x1p127f;
  static const float scale_safe = 16000.0f;
  std::uint16_t control;
  std::uint16_t status;
  asm volatile(
      "flds %[counts]\n\t"
      "flds %[one]\n\t"
      "faddp\n\t"
      "fstps %[counts]\n\t"
      "flds %[hundredth]\n\t"
      "flds %[counts]\n\t"
      "fnstcw %[control]\n\t"
      "fxch\n\t"
      "fxam\n\t"
      "fnstsw %%ax\n\t"
      "fxch\n\t"
      "fxam\n\t"
      "fnstsw %%ax\n\t"
      "fld %%st(1)\n\t"
      "fabs\n\t"
      "flds %[product_safe]\n\t"
      "fcomip %%st(1), %%st\n\t"
      "fstp %%st(0)\n\t"
      "fyl2x\n\t"
      "fld %%st(0)\n\t"
      "fabs\n\t"
      "flds %[scale_safe]\n\t"
      "fcomip %%st(1), %%st\n\t"
      "fstp %%st(0)\n\t"
      "fld %%st(0)\n\t"
      "frndint\n\t"
      "fxch\n\t"
      "fsub %%st(1), %%st\n\t"
      "fldz\n\t"
      "fcomip %%st(1), %%st\n\t"
      "fabs\n\t"
      "f2xm1\n\t"
      "fld1\n\t"
      "faddp\n\t"
      "fldz\n\t"
      "fcomip %%st(2), %%st\n\t"
      "fxch\n\t"
      "fstp %%st(0)\n\t"
      "fnstsw %%ax\n\t"
      "flds %[counts]\n\t"
      "fsqrt\n\t"
      "fmulp\n\t"
      "fstps %[work]\n\t"
      "fwait"
      : [counts] "+m"(counts), [work] "=m"(work_value), [control] "=m"(control), "=a"(status)
      : [one] "m"(driver::pass_one), [hundredth] "m"(driver::pass_hundredth),
        [product_safe] "m"(product_safe), [scale_safe] "m"(scale_safe)
      : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)", "cc");
  benchmark::DoNotOptimize(status);
}

void BM_RawX87Pass(benchmark::State& state) {
  const ProgramControlWord program_word;
  counts = 0.0f;
  for (auto _ : state) raw_pass();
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
