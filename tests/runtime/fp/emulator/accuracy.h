// The error of y_log2_x and exp2_minus_1 against MPFR, and the ranges of operands measured: shared
// by the accuracy test (a sample) and the survey tool (tens of millions).
#pragma once

#include <mpfr.h>

#include <bit>
#include <cstdint>
#include <random>

#include "runtime/fp/emulator/emulator.h"

namespace emu::accuracy {

inline constexpr std::uint16_t control = 0x037F;  // 64-bit precision, nearest, all masked

// Before its one rounding the emulator is within 2^-72 of the exact result, so it is off by at most
// half a unit and a few thousandths.
inline constexpr double bound = 0.53;

// Error of `result` in units of its last place, against an exact value held in `exact`.
inline double ulp_error(Extended result, const mpfr_t exact) {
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

// y × log2(x), exactly enough, into `exact` (initialised by the caller).
inline void exact_log(mpfr_t exact, Extended x, Extended y) {
  mpfr_t t;
  mpfr_init2(t, 256);
  mpfr_set_ld(exact, to_long_double(x), MPFR_RNDN);
  mpfr_log2(exact, exact, MPFR_RNDN);
  mpfr_set_ld(t, to_long_double(y), MPFR_RNDN);
  mpfr_mul(exact, exact, t, MPFR_RNDN);
  mpfr_clear(t);
}

// 2^x - 1 = expm1(x ln 2), which keeps its relative precision for tiny x.
inline void exact_exp(mpfr_t exact, Extended x) {
  mpfr_t ln2;
  mpfr_init2(ln2, 256);
  mpfr_const_log2(ln2, MPFR_RNDN);
  mpfr_set_ld(exact, to_long_double(x), MPFR_RNDN);
  mpfr_mul(exact, exact, ln2, MPFR_RNDN);
  mpfr_expm1(exact, exact, MPFR_RNDN);
  mpfr_clear(ln2);
}

// The errors of two results (the emulator's and the x87's) of the same operation.
struct ErrorPair {
  double emulator = 0;
  double hardware = 0;
};

inline ErrorPair log_errors(Extended emulated, Extended hardware, Extended x, Extended y) {
  mpfr_t e;
  mpfr_init2(e, 256);
  exact_log(e, x, y);
  const ErrorPair errors{ulp_error(emulated, e), ulp_error(hardware, e)};
  mpfr_clear(e);
  return errors;
}

inline ErrorPair exp_errors(Extended emulated, Extended hardware, Extended x) {
  mpfr_t e;
  mpfr_init2(e, 256);
  exact_exp(e, x);
  const ErrorPair errors{ulp_error(emulated, e), ulp_error(hardware, e)};
  mpfr_clear(e);
  return errors;
}

inline Extended from_single(std::uint32_t bits) {
  Environment env;
  return emu::load_single(env, bits);
}

// A normal number with a random significand and an exponent in [low_exponent, high_exponent].
inline Extended normal(std::mt19937_64& g, int low_exponent, int high_exponent,
                       bool negative = false) {
  const int span = high_exponent - low_exponent + 1;
  const int e = low_exponent + static_cast<int>(g() % static_cast<std::uint64_t>(span));
  return {g() | extended_integer_bit,
          static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (extended_bias + e))};
}

// 1 + 2^-k × (1 + t) with 1 <= k <= 63, or 1 - 2^-k × (1 + t) with 2 <= k <= 64, t random in
// [0, 1): x near 1 at every scale, where the logarithm's table terms cancel.
inline Extended near_one(std::mt19937_64& g) {
  if (g() % 2) {
    const int k = 1 + static_cast<int>(g() % 63);
    const std::uint64_t offset = (std::uint64_t{1} << (63 - k)) | ((g() >> 1) >> k);
    return {extended_integer_bit | offset, 0x3FFF};
  }
  // 1 - d with d in [2^-k, 2^(1-k)): the significand of exponent -1 is 2^64 - d × 2^64.
  const int k = 2 + static_cast<int>(g() % 63);
  const std::uint64_t d = (std::uint64_t{1} << (64 - k)) | (k == 64 ? 0 : g() >> k);
  return {0 - d, 0x3FFE};
}

struct LogRange {
  const char* name = "";
  Extended (*x)(std::mt19937_64&) = nullptr;
  Extended (*y)(std::mt19937_64&) = nullptr;
};

inline const LogRange log_ranges[] = {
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
    {"x = 1 +- 2^-k, y = 1", near_one, [](std::mt19937_64&) { return extended_one; }},
    {"x = 1 +- 2^-k, y in [2^-4, 2^4]", near_one,
     [](std::mt19937_64& g) { return normal(g, -4, 4, g() % 2); }},
    {"x in [1 - 2^-6, 1 + 2^-6), y in [2^-4, 2^4]",
     [](std::mt19937_64& g) {
       return g() % 2 ? Extended{extended_integer_bit | (g() >> 7), 0x3FFF}
                      : Extended{0xFE00000000000000 | g(), 0x3FFE};
     },
     [](std::mt19937_64& g) { return normal(g, -4, 4, g() % 2); }},
};

struct ExpRange {
  const char* name = "";
  Extended (*x)(std::mt19937_64&) = nullptr;
};

inline const ExpRange exp_ranges[] = {
    {"pass: x in [2^-12, 0.25)", [](std::mt19937_64& g) { return normal(g, -12, -3); }},
    {"x in [-1, 1]", [](std::mt19937_64& g) { return normal(g, -9, -1, g() % 2); }},
    {"x in +-[2^-16, 2^-10]", [](std::mt19937_64& g) { return normal(g, -16, -11, g() % 2); }},
    {"x in +-[2^-16382, 2^-10]",
     [](std::mt19937_64& g) { return normal(g, -16382, -11, g() % 2); }},
};

}  // namespace emu::accuracy
