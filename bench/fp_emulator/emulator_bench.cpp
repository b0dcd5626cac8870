// Speed of the software x87: each operation on normal operands, alone and chained (each result the
// next operand, as the operations of a pass wait for one another), and one pass of the test's
// counting loop on the emulator beside the same pass as raw x87 instructions.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "runtime/fp/emulator/emulator.h"

namespace emu {
namespace {

using emu::Environment;

constexpr std::uint32_t exponent_single = 0x3C23D70A;      // 0.01f
constexpr Extended pow_limit{0xFFFF000000000000, 0x400D};  // 32767.5
constexpr Extended three{0xC000000000000000, 0x4000};
constexpr Extended seven_fifths{0xB333333333333333, 0x3FFF};  // 1.4
constexpr Extended fraction{0xA3D70A3D70A3D70A, 0x3FFC};      // 0.16

template <Extended (*Op)(Environment&, Extended, Extended)>
void binary(benchmark::State& state) {
  Environment env;
  Extended a = three;
  Extended b = seven_fifths;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    benchmark::DoNotOptimize(Op(env, a, b));
  }
}

template <Extended (*Op)(Environment&, Extended)>
void unary(benchmark::State& state, Extended x) {
  Environment env;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(Op(env, x));
  }
}

Extended y_log2_x_of(Environment& env, Extended x, Extended y) {
  return emu::y_log2_x(env, x, y);
}

// The latency of an operation: each result's significand becomes the next operand's, under a fixed
// sign and exponent, so that every operation waits for the one before.
template <Extended (*Op)(Environment&, Extended)>
void chained(benchmark::State& state, std::uint16_t sign_exponent) {
  Environment env;
  std::uint64_t significand = seven_fifths.significand;
  for (auto _ : state) {
    significand = Op(env, Extended{significand, sign_exponent}).significand | extended_integer_bit;
  }
  benchmark::DoNotOptimize(significand);
  benchmark::DoNotOptimize(env.status);
}

Extended hundredth_log2_of(Environment& env, Extended x) {
  return emu::y_log2_x(env, x, emu::load_single(env, exponent_single));
}
Extended plus_one(Environment& env, Extended x) {
  return emu::add(env, x, extended_one);
}
Extended times_seven_fifths(Environment& env, Extended x) {
  return emu::multiply(env, x, seven_fifths);
}

void bm_chain_y_log2_x(benchmark::State& s) {
  chained<hundredth_log2_of>(s, 0x4010);  // x in [2^17, 2^18)
}
void bm_chain_exp2_minus_1(benchmark::State& s) {
  chained<emu::exp2_minus_1>(s, 0x3FFC);  // x in [1/16, 1/8)
}
void bm_chain_square_root(benchmark::State& s) {
  chained<emu::square_root>(s, 0x4010);
}
void bm_chain_add(benchmark::State& s) {
  chained<plus_one>(s, 0x3FFC);
}
void bm_chain_multiply(benchmark::State& s) {
  chained<times_seven_fifths>(s, 0x3FFF);
}

void bm_add(benchmark::State& s) {
  binary<emu::add>(s);
}
void bm_subtract(benchmark::State& s) {
  binary<emu::subtract>(s);
}
void bm_multiply(benchmark::State& s) {
  binary<emu::multiply>(s);
}
void bm_divide(benchmark::State& s) {
  binary<emu::divide>(s);
}
void bm_scale(benchmark::State& s) {
  binary<emu::scale>(s);
}
void bm_y_log2_x(benchmark::State& s) {
  binary<y_log2_x_of>(s);
}
void bm_square_root(benchmark::State& s) {
  unary<emu::square_root>(s, three);
}
void bm_round_to_integer(benchmark::State& s) {
  unary<emu::round_to_integer>(s, seven_fifths);
}
void bm_exp2_minus_1(benchmark::State& s) {
  unary<emu::exp2_minus_1>(s, fraction);
}

void bm_compare(benchmark::State& state) {
  Environment env;
  Extended a = three;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    emu::compare(env, a, pow_limit);
    benchmark::DoNotOptimize(env.status);
  }
}

void bm_examine(benchmark::State& state) {
  Environment env;
  Extended a = three;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    emu::examine(env, a);
    benchmark::DoNotOptimize(env.status);
  }
}

void bm_load_single(benchmark::State& state) {
  Environment env;
  std::uint32_t bits = 0x4B000001;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bits);
    benchmark::DoNotOptimize(emu::load_single(env, bits));
  }
}

void bm_store_single(benchmark::State& state) {
  Environment env;
  Extended x = seven_fifths;  // inexact in single: the rounding path
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(emu::store_single(env, x));
  }
}

// One pass: counts = counts + 1 rounded to single; work = pow(counts, 0.01) × sqrt(counts) stored
// as single, with pow's main path as the pass takes it (b >= 1 and y > 0 known from their bits,
// x = y log2(b) below 1/2, so that 2^x needs no split).
void bm_pass_emulator(benchmark::State& state) {
  Environment env;
  std::uint32_t counts = 0;
  std::uint32_t work = 0;
  for (auto _ : state) {
    counts = emu::store_single(env, emu::add(env, emu::load_single(env, counts), emu::one(env)));
    const Extended y = emu::load_single(env, exponent_single);
    const Extended b = emu::load_single(env, counts);
    const Extended x = emu::y_log2_x(env, b, y);
    benchmark::DoNotOptimize(x.sign_exponent < extended_bias - 1);
    const Extended r = emu::add(env, emu::exp2_minus_1(env, x), emu::one(env));
    work = emu::store_single(
        env, emu::multiply(env, r, emu::square_root(env, emu::load_single(env, counts))));
    benchmark::DoNotOptimize(work);
    benchmark::DoNotOptimize(env.status);
  }
}

// The same pass as x87 instructions, all exceptions masked.
void bm_pass_x87(benchmark::State& state) {
  const std::uint16_t control = 0x137F;
  asm volatile("fldcw %0" : : "m"(control));
  std::uint32_t counts = 0;
  std::uint32_t work = 0;
  const std::uint32_t exponent = exponent_single;
  const float half = 0.5f;
  for (auto _ : state) {
    asm volatile(
        "flds %[counts]\n\tfld1\n\tfaddp\n\tfstps %[counts]\n\t"  // counts += 1
        "flds %[y]\n\tflds %[counts]\n\t"                         // st0 = b, st1 = y
        "fyl2x\n\t"                                               // x = y log2(b)
        "flds %[half]\n\tfcomip %%st(1), %%st\n\t"                 // x < 1/2
        "f2xm1\n\tfld1\n\tfaddp\n\t"                              // r = (2^x - 1) + 1
        "flds %[counts]\n\tfsqrt\n\tfmulp\n\tfstps %[work]"       // work = r sqrt(counts)
        : [counts] "+m"(counts), [work] "=m"(work)
        : [y] "m"(exponent), [half] "m"(half)
        : "cc", "memory");
    benchmark::DoNotOptimize(work);
  }
  const std::uint16_t default_control = 0x037F;
  asm volatile("fldcw %0" : : "m"(default_control));
}

BENCHMARK(bm_add);
BENCHMARK(bm_subtract);
BENCHMARK(bm_multiply);
BENCHMARK(bm_divide);
BENCHMARK(bm_square_root);
BENCHMARK(bm_load_single);
BENCHMARK(bm_store_single);
BENCHMARK(bm_compare);
BENCHMARK(bm_examine);
BENCHMARK(bm_round_to_integer);
BENCHMARK(bm_scale);
BENCHMARK(bm_y_log2_x);
BENCHMARK(bm_exp2_minus_1);
BENCHMARK(bm_chain_y_log2_x);
BENCHMARK(bm_chain_exp2_minus_1);
BENCHMARK(bm_chain_square_root);
BENCHMARK(bm_chain_add);
BENCHMARK(bm_chain_multiply);
BENCHMARK(bm_pass_emulator);
BENCHMARK(bm_pass_x87);

}  // namespace
}  // namespace emu
