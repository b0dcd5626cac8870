// key_poll with no key waiting, and the hardware path's pass with the poll beside the same pass
// without it, in one build over the fake host (no start-up: an empty buffer and the default flags).
#include <benchmark/benchmark.h>

#include "driver/counting_pass.h"
#include "runtime/console_operations.h"
#include "runtime/fp/hardware_fpu.h"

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

// The pass runs under the run time's control word, as in the program.
class RunTimeControlWord {
 public:
  RunTimeControlWord() : saved_(Fpu::control_word()) {
    Fpu::set_control_word(rt::fp::run_time_control_word);
  }
  ~RunTimeControlWord() { Fpu::set_control_word(saved_); }

 private:
  std::uint16_t saved_;
};

inline void pass() { driver::counting_pass<Fpu>(counts, work_value); }

void BM_PassWithoutPoll(benchmark::State& state) {
  const RunTimeControlWord control_word;
  counts = 0.0f;
  for (auto _ : state) pass();
  state.counters["passes/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PassWithoutPoll);

void BM_PassWithPoll(benchmark::State& state) {
  const RunTimeControlWord control_word;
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
