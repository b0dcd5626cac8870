#pragma once
// The work of one pass of the counting loop, written once over the arithmetic path: the count
// raised by one and rounded to single, then counts^0.01 × sqrt(counts) stored as a single. The
// driver inlines it into its loop; the benchmarks time it beside a raw x87 loop.

#include <bit>

#include "runtime/fp/pow.h"

namespace driver {

inline constexpr float pass_one = 1.0f;
inline constexpr float pass_hundredth = std::bit_cast<float>(0x3C23D70Au);  // the single 0.01

template <class Fpu>
[[gnu::always_inline]] inline void counting_pass(float& counts, volatile float& work_value) {
  Fpu::store(counts, Fpu::add(Fpu::load(counts), Fpu::load(pass_one)));
  const auto power = rt::fp::pow<Fpu>(counts, pass_hundredth);
  Fpu::store(work_value, Fpu::multiply(power, Fpu::square_root(Fpu::load(counts))));
  Fpu::wait();
}

}  // namespace driver
