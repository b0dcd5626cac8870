// y_log2_x and exp2_minus_1: accuracy against MPFR on a sample of each range beside this machine's
// x87 (fp_transcendental_survey measures tens of millions; hard_cases_test.cpp the known hard
// cases), and special operands against the x87.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "runtime/fp/emulator/emulator.h"
#include "tests/runtime/fp/emulator/accuracy.h"
#include "tests/runtime/fp/emulator/operands.h"
#include "tests/runtime/fp/emulator/x87_hardware.h"

namespace emu {
namespace {

using emu::Environment;
using namespace emu::accuracy;

TEST(YLog2X, AccurateAgainstMpfr) {
  std::mt19937_64 g(0x5EED0010);
  for (const LogRange& range : log_ranges) {
    ErrorPair worst;
    for (int i = 0; i < 10000; ++i) {
      const Extended x = range.x(g);
      const Extended y = range.y(g);
      Environment env{control, 0};
      const Extended r = emu::y_log2_x(env, x, y);
      const x87::Outcome hw = x87::y_log2_x(x, y, control);
      if (r == Extended{0, 0} && hw.value == r) continue;  // x = 1
      const ErrorPair errors = log_errors(r, hw.value, x, y);
      worst.emulator = std::max(worst.emulator, errors.emulator);
      worst.hardware = std::max(worst.hardware, errors.hardware);
      ASSERT_EQ(env.status & 0x3F, hw.status & 0x3F)
          << std::hex << x.sign_exponent << ":" << x.significand << " " << y.sign_exponent;
    }
    std::printf("y_log2_x, %s: largest error %.3f ulp (x87 %.3f ulp)\n", range.name, worst.emulator,
                worst.hardware);
    EXPECT_LT(worst.emulator, bound) << range.name;
  }
}

TEST(Exp2Minus1, AccurateAgainstMpfr) {
  std::mt19937_64 g(0x5EED0011);
  for (const ExpRange& range : exp_ranges) {
    ErrorPair worst;
    for (int i = 0; i < 20000; ++i) {
      const Extended x = range.x(g);
      Environment env{control, 0};
      const Extended r = emu::exp2_minus_1(env, x);
      const x87::Outcome hw = x87::exp2_minus_1(x, control);
      const ErrorPair errors = exp_errors(r, hw.value, x);
      worst.emulator = std::max(worst.emulator, errors.emulator);
      worst.hardware = std::max(worst.hardware, errors.hardware);
      ASSERT_EQ(env.status & 0x3F, hw.status & 0x3F)
          << std::hex << x.sign_exponent << ":" << x.significand;
    }
    std::printf("exp2_minus_1, %s: largest error %.3f ulp (x87 %.3f ulp)\n", range.name,
                worst.emulator, worst.hardware);
    EXPECT_LT(worst.emulator, bound) << range.name;
  }
}

// Results of special operands (zeros, infinities, NaNs, unsupported encodings, x = 1, negative x,
// denormals, overflow and underflow) must be the x87's, and so must C1 where the result is exact
// (a zero, an infinity or a NaN); computed finite results may differ from it in the last place,
// since neither is exact.
bool same_or_adjacent(Extended a, Extended b) {
  if (a == b) return true;
  const auto finite_nonzero = [](Extended x) {
    return exponent_field(x) != extended_max_exponent && x.significand != 0;
  };
  if (!finite_nonzero(a) || !finite_nonzero(b) || is_negative(a) != is_negative(b)) return false;
  // Magnitudes in order as integers: exponent field, then the significand's fraction bits.
  const auto key = [](Extended x) {
    return (std::uint64_t{exponent_field(x)} << 63) + (x.significand & ~extended_integer_bit);
  };
  const std::uint64_t d = key(a) - key(b);
  return d == 1 || d == ~std::uint64_t{0};
}

TEST(Transcendental, SpecialsMatchHardware) {
  int mismatches = 0;
  std::vector<int> kinds;
  std::string report;
  const auto check = [&](const char* name, Extended x, Extended y, x87::Outcome hw, Extended r,
                         std::uint16_t status) {
    const bool exact =
        exponent_field(hw.value) == extended_max_exponent || hw.value.significand == 0;
    const std::uint16_t mask = exact ? 0x023F : 0x003F;
    if (same_or_adjacent(hw.value, r) && (hw.status & mask) == (status & mask)) return;
    ++mismatches;
    const int kind = ((hw.status ^ status) & mask) | (same_or_adjacent(hw.value, r) ? 0 : 0x1000) |
                     (name[0] == 'e' ? 0x2000 : 0);
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
      kinds.push_back(kind);
      char line[200];
      std::snprintf(line, sizeof line,
                    "%s %04X:%016" PRIX64 " %04X:%016" PRIX64 ": x87 %04X:%016" PRIX64
                    " sw=%03X, emulator %04X:%016" PRIX64 " sw=%03X\n",
                    name, x.sign_exponent, x.significand, y.sign_exponent, y.significand,
                    hw.value.sign_exponent, hw.value.significand, hw.status & mask, r.sign_exponent,
                    r.significand, status & mask);
      report += line;
    }
  };
  // Every rounding control, and the precision control that these instructions ignore; C1 clear and
  // set before.
  for (std::uint16_t rc_pc = 0; rc_pc < 16; ++rc_pc) {
    const auto cw = static_cast<std::uint16_t>(0x007F | (rc_pc << 8));
    for (std::uint16_t before : {0x0000, 0x0200}) {
      for (Extended x : special_operands) {
        Environment env{cw, before};
        const Extended r = emu::exp2_minus_1(env, x);
        check("exp2_minus_1", x, {}, x87::exp2_minus_1(x, cw, before), r, env.status);
        for (Extended y : special_operands) {
          Environment env2{cw, before};
          const Extended l = emu::y_log2_x(env2, x, y);
          check("y_log2_x", x, y, x87::y_log2_x(x, y, cw, before), l, env2.status);
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << report;
}

}  // namespace
}  // namespace emu
