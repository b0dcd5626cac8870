// key_poll with no key waiting, and the hardware path's pass with the poll beside the same pass
// without it, in one build over the fake host (no start-up: an empty buffer and the default flags).
#include <benchmark/benchmark.h>

#include <bit>

#include "runtime/console_operations.h"
#include "runtime/fp/hardware_fpu.h"
#include "runtime/fp/pow.h"

namespace {

using Fpu = rt::fp::HardwareFpu;

void BM_KeyPollNoKey(benchmark::State& state) {
  for (auto _ : state) {
    const rt::String& key = rt::key_poll();
    benchmark::DoNotOptimize(&key);
  }
}
BENCHMARK(BM_KeyPollNoKey);

float counts = 0.0f;
volatile float work_value = 0.0f;
const float one = 1.0f;
const float hundredth = std::bit_cast<float>(0x3C23D70Au);

// One pass of the counting loop's work, as the driver writes it.
inline void pass() {
  Fpu::store(counts, Fpu::add(Fpu::load(counts), Fpu::load(one)));
  const auto power = rt::fp::pow<Fpu>(Fpu::load(counts), Fpu::load(hundredth));
  Fpu::store(work_value, Fpu::multiply(power, Fpu::square_root(Fpu::load(counts))));
  Fpu::wait();
}

void BM_PassWithoutPoll(benchmark::State& state) {
  counts = 0.0f;
  for (auto _ : state) pass();
  state.counters["passes/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PassWithoutPoll);

void BM_PassWithPoll(benchmark::State& state) {
  counts = 0.0f;
  for (auto _ : state) {
    pass();
    benchmark::DoNotOptimize(rt::string_equal(rt::key_poll(), rt::empty_string));
  }
  state.counters["passes/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PassWithPoll);

}  // namespace
