// y_log2_x and exp2_minus_1: accuracy against MPFR, and special operands against this machine's
// x87.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <random>
#include <vector>

#include "runtime/fp/emulator/emulator.h"
#include "tests/fp_emulator/operands.h"
#include "tests/fp_emulator/x87_hardware.h"

namespace emu {
namespace {

using emu::Environment;
constexpr std::uint16_t control = 0x037F;  // 64-bit precision, nearest, all masked

// Error of `result` in units of its last place, against an exact value held in `exact`.
double ulp_error(Extended result, const mpfr_t exact) {
  mpfr_t r, d;
  mpfr_inits2(256, r, d, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_ld(r, to_long_double(result), MPFR_RNDN);
  mpfr_sub(d, r, exact, MPFR_RNDN);
  mpfr_abs(d, d, MPFR_RNDN);
  const int exponent = exponent_field(result) == 0 ? 1 : exponent_field(result);
  mpfr_mul_2si(d, d, -(exponent - extended_bias - 63), MPFR_RNDN);
  const double error = mpfr_nan_p(d) ? 1e30 : mpfr_get_d(d, MPFR_RNDN);
  mpfr_clears(r, d, static_cast<mpfr_ptr>(nullptr));
  return error;
}

double log_error(Extended result, Extended x, Extended y) {
  mpfr_t e, t;
  mpfr_inits2(256, e, t, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_ld(e, to_long_double(x), MPFR_RNDN);
  mpfr_log2(e, e, MPFR_RNDN);
  mpfr_set_ld(t, to_long_double(y), MPFR_RNDN);
  mpfr_mul(e, e, t, MPFR_RNDN);
  const double error = ulp_error(result, e);
  mpfr_clears(e, t, static_cast<mpfr_ptr>(nullptr));
  return error;
}

double exp_error(Extended result, Extended x) {
  // 2^x - 1 = expm1(x ln 2), which keeps its relative precision for tiny x.
  mpfr_t e, ln2;
  mpfr_inits2(256, e, ln2, static_cast<mpfr_ptr>(nullptr));
  mpfr_const_log2(ln2, MPFR_RNDN);
  mpfr_set_ld(e, to_long_double(x), MPFR_RNDN);
  mpfr_mul(e, e, ln2, MPFR_RNDN);
  mpfr_expm1(e, e, MPFR_RNDN);
  const double error = ulp_error(result, e);
  mpfr_clears(e, ln2, static_cast<mpfr_ptr>(nullptr));
  return error;
}

Extended from_single(std::uint32_t bits) {
  Environment env;
  return emu::load_single(env, bits);
}

Extended normal(std::mt19937_64& g, int low_exponent, int high_exponent, bool negative = false) {
  const int span = high_exponent - low_exponent + 1;
  const int e = low_exponent + static_cast<int>(g() % static_cast<std::uint64_t>(span));
  return {g() | extended_integer_bit,
          static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (extended_bias + e))};
}

// The largest error of the emulator and of the x87 over a set of operands.
struct Errors {
  double emulator = 0;
  double hardware = 0;
};

// The emulator carries about 70 good bits before its final rounding, so it is off by at most half a
// unit plus a small fraction; one unit is a safe bound that still catches any fault in the tables,
// the reductions or the series.
constexpr double bound = 1.0;

struct LogRange {
  const char* name = "";
  Extended (*x)(std::mt19937_64&) = nullptr;
  Extended (*y)(std::mt19937_64&) = nullptr;
};

const LogRange log_ranges[] = {
    {"pass: counts 1..2^24, y = 0.01f",
     [](std::mt19937_64& g) {
       const std::uint64_t counts = 1 + g() % (1u << 24);
       const int shift = std::countl_zero(counts);
       return Extended{counts << shift, static_cast<std::uint16_t>(extended_bias + 63 - shift)};
     },
     [](std::mt19937_64&) { return from_single(0x3C23D70A); }},
    {"x in [2^-16000, 2^16000], y in [2^-8, 2^8]",
     [](std::mt19937_64& g) { return normal(g, -16000, 16000); },
     [](std::mt19937_64& g) { return normal(g, -8, 8, g() % 2); }},
    {"x in [0.5, 2), y in [1, 2)", [](std::mt19937_64& g) { return normal(g, -1, 0); },
     [](std::mt19937_64& g) { return normal(g, 0, 0); }},
    {"x = 1 +- 2^-k, y = 1",
     [](std::mt19937_64& g) {
       const int k = 1 + static_cast<int>(g() % 63);
       const std::uint64_t tail = g() >> k;
       return g() % 2
                  ? Extended{extended_integer_bit | (tail >> 1) | (std::uint64_t{1} << (63 - k)),
                             0x3FFF}
                  : Extended{~std::uint64_t{0} << (g() % 60), 0x3FFE};
     },
     [](std::mt19937_64&) { return extended_one; }},
};

TEST(YLog2X, AccurateAgainstMpfr) {
  std::mt19937_64 g(0x5EED0010);
  for (const LogRange& range : log_ranges) {
    Errors worst;
    for (int i = 0; i < 10000; ++i) {
      const Extended x = range.x(g);
      const Extended y = range.y(g);
      Environment env{control, 0};
      const Extended r = emu::y_log2_x(env, x, y);
      const x87::Outcome hw = x87::y_log2_x(x, y, control);
      if (r == Extended{0, 0} && hw.value == r) continue;  // x = 1
      worst.emulator = std::max(worst.emulator, log_error(r, x, y));
      worst.hardware = std::max(worst.hardware, log_error(hw.value, x, y));
      ASSERT_EQ(env.status & 0x3F, hw.status & 0x3F)
          << std::hex << x.sign_exponent << ":" << x.significand << " " << y.sign_exponent;
    }
    std::printf("y_log2_x, %s: largest error %.3f ulp (x87 %.3f ulp)\n", range.name, worst.emulator,
                worst.hardware);
    EXPECT_LT(worst.emulator, bound) << range.name;
  }
}

struct ExpRange {
  const char* name = "";
  Extended (*x)(std::mt19937_64&) = nullptr;
};

const ExpRange exp_ranges[] = {
    {"pass: x in [0, 0.25)", [](std::mt19937_64& g) { return normal(g, -12, -3); }},
    {"x in [-1, 1]", [](std::mt19937_64& g) { return normal(g, -9, -1, g() % 2); }},
    {"x in 2^-9 .. 2^-16382", [](std::mt19937_64& g) { return normal(g, -16382, -10, g() % 2); }},
};

TEST(Exp2Minus1, AccurateAgainstMpfr) {
  std::mt19937_64 g(0x5EED0011);
  for (const ExpRange& range : exp_ranges) {
    Errors worst;
    for (int i = 0; i < 20000; ++i) {
      const Extended x = range.x(g);
      Environment env{control, 0};
      const Extended r = emu::exp2_minus_1(env, x);
      const x87::Outcome hw = x87::exp2_minus_1(x, control);
      worst.emulator = std::max(worst.emulator, exp_error(r, x));
      worst.hardware = std::max(worst.hardware, exp_error(hw.value, x));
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
