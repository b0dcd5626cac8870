// The accuracy of y_log2_x and exp2_minus_1 against MPFR over tens of millions of operands, run by
// hand (the test fp_emulator_tests takes a sample):
//
//   fp_transcendental_survey [cases per range, default 5000000] [threads, default 6]
//
// For each range of accuracy.h it prints the largest error of the emulator and its operands, how
// many results are off by more than half a unit, and the largest error of this machine's x87; then
// the same over every count of the pass (1 to 2^24, y = 0.01f). Exit status 1 when an error reaches
// 0.53 ulp.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "runtime/fp/emulator/emulator.h"
#include "tests/runtime/fp/emulator/accuracy.h"
#include "tests/runtime/fp/emulator/x87_hardware.h"

namespace {

using namespace emu;
using namespace emu::accuracy;

constexpr double bound = 0.53;

struct Tally {
  long cases = 0;
  long above_half = 0;
  double worst = 0;
  Extended worst_x;
  Extended worst_y;
  double hardware_worst = 0;

  void add(const ErrorPair& e, Extended x, Extended y) {
    ++cases;
    if (e.emulator > 0.5) ++above_half;
    if (e.emulator > worst) {
      worst = e.emulator;
      worst_x = x;
      worst_y = y;
    }
    hardware_worst = std::max(hardware_worst, e.hardware);
  }
  void merge(const Tally& t) {
    cases += t.cases;
    above_half += t.above_half;
    if (t.worst > worst) {
      worst = t.worst;
      worst_x = t.worst_x;
      worst_y = t.worst_y;
    }
    hardware_worst = std::max(hardware_worst, t.hardware_worst);
  }
};

Tally measure_log(Extended x, Extended y, Tally t) {
  Environment env{control, 0};
  const Extended r = emu::y_log2_x(env, x, y);
  if (r == Extended{0, 0}) return t;  // x = 1, exact
  t.add(log_errors(r, x87::y_log2_x(x, y, control).value, x, y), x, y);
  return t;
}

// Runs `work(thread, tally)` on `threads` threads and merges their tallies.
template <typename Work>
Tally in_parallel(int threads, Work work) {
  std::vector<Tally> tallies(static_cast<std::size_t>(threads));
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) {
    pool.emplace_back([&, i] { work(i, tallies[static_cast<std::size_t>(i)]); });
  }
  for (std::thread& t : pool) t.join();
  Tally total;
  for (const Tally& t : tallies) total.merge(t);
  return total;
}

bool report(const char* operation, const char* range, const Tally& t, bool binary) {
  std::printf("%-12s %-46s %10ld cases: largest %.6f ulp, %ld above 0.5 (x87 largest %.4f)\n",
              operation, range, t.cases, t.worst, t.above_half, t.hardware_worst);
  if (t.worst > 0.5) {
    std::printf("%12s worst at x = %04X:%016" PRIX64, "", t.worst_x.sign_exponent,
                t.worst_x.significand);
    if (binary)
      std::printf(", y = %04X:%016" PRIX64, t.worst_y.sign_exponent, t.worst_y.significand);
    std::printf("\n");
  }
  return t.worst < bound;
}

}  // namespace

int main(int argc, char** argv) {
  const long cases = argc > 1 ? std::atol(argv[1]) : 5000000;
  const int threads = argc > 2 ? std::atoi(argv[2]) : 6;
  bool within = true;
  std::uint64_t seed = 0x5EED5EED;
  for (const LogRange& range : log_ranges) {
    const std::uint64_t range_seed = seed++;
    const Tally t = in_parallel(threads, [&](int thread, Tally& tally) {
      std::mt19937_64 g(range_seed * 1000 + static_cast<std::uint64_t>(thread));
      for (long i = thread; i < cases; i += threads) {
        const Extended x = range.x(g);
        const Extended y = range.y(g);
        tally = measure_log(x, y, tally);
      }
    });
    within &= report("y_log2_x", range.name, t, true);
  }
  for (const ExpRange& range : exp_ranges) {
    const std::uint64_t range_seed = seed++;
    const Tally t = in_parallel(threads, [&](int thread, Tally& tally) {
      std::mt19937_64 g(range_seed * 1000 + static_cast<std::uint64_t>(thread));
      for (long i = thread; i < cases; i += threads) {
        const Extended x = range.x(g);
        Environment env{control, 0};
        const Extended r = emu::exp2_minus_1(env, x);
        tally.add(exp_errors(r, x87::exp2_minus_1(x, control).value, x), x, {});
      }
    });
    within &= report("exp2_minus_1", range.name, t, false);
  }
  // Every count of the pass: its y × log2(counts) with y = 0.01f, and 2^x - 1 of that result.
  const Extended hundredth = from_single(0x3C23D70A);
  std::vector<Tally> exp_tallies(static_cast<std::size_t>(threads));
  const Tally counts = in_parallel(threads, [&](int thread, Tally& tally) {
    Tally& exp_tally = exp_tallies[static_cast<std::size_t>(thread)];
    for (std::uint64_t n = 2 + static_cast<std::uint64_t>(thread); n <= (1u << 24);
         n += static_cast<std::uint64_t>(threads)) {
      const int shift = std::countl_zero(n);
      const Extended b{n << shift, static_cast<std::uint16_t>(extended_bias + 63 - shift)};
      tally = measure_log(b, hundredth, tally);
      Environment env{control, 0};
      const Extended x = emu::y_log2_x(env, b, hundredth);
      const Extended r = emu::exp2_minus_1(env, x);
      exp_tally.add(exp_errors(r, x87::exp2_minus_1(x, control).value, x), x, {});
    }
  });
  Tally pass_exp;
  for (const Tally& t : exp_tallies) pass_exp.merge(t);
  within &= report("y_log2_x", "every count 2..2^24, y = 0.01f", counts, true);
  within &= report("exp2_minus_1", "the pass's x for every count 2..2^24", pass_exp, false);
  return within ? 0 : 1;
}
