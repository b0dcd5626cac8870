// The elementary operations against MPFR's correctly rounded results: every precision the control
// word can ask for, each rounding, operands with random significands at scales whose results stay
// normal, and operands whose quotients and roots lie on or next to a rounding boundary. This holds
// on any processor, x87 or not, and so checks the emulator's steps that each processor does its own
// way (the wide division and addition, the double square root).
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdint>
#include <random>
#include <string>

#include "runtime/fp/emulator/emulator.h"

namespace emu {
namespace {

void set_exact(mpfr_t r, Extended x) {
  mpfr_set_uj_2exp(r, x.significand, exponent_field(x) - extended_bias - 63, MPFR_RNDN);
  if (is_negative(x)) mpfr_neg(r, r, MPFR_RNDN);
}

// A normal number of at most 64 bits as the working format holds it.
Extended to_extended(const mpfr_t r) {
  mpfr_t scaled;
  mpfr_init2(scaled, 64);
  const long exponent = mpfr_get_exp(r);  // r = m × 2^exponent, 0.5 <= |m| < 1
  mpfr_mul_2si(scaled, r, 64 - exponent, MPFR_RNDN);
  mpfr_abs(scaled, scaled, MPFR_RNDN);
  const Extended x{mpfr_get_uj(scaled, MPFR_RNDN),
                   static_cast<std::uint16_t>((mpfr_signbit(r) ? extended_sign_bit : 0) |
                                              (exponent - 1 + extended_bias))};
  mpfr_clear(scaled);
  return x;
}

Extended normal(std::mt19937_64& g, int low_exponent, int high_exponent) {
  const int span = high_exponent - low_exponent + 1;
  const int e = low_exponent + static_cast<int>(g() % static_cast<std::uint64_t>(span));
  return {g() | extended_integer_bit,
          static_cast<std::uint16_t>((g() % 2 ? extended_sign_bit : 0) | (extended_bias + e))};
}

// A significand whose low bits are all ones or all zeros, from the top `kept` bits on: products,
// quotients and roots of such numbers fall on or next to the rounding boundaries.
Extended near_boundary(std::mt19937_64& g, int kept) {
  const std::uint64_t low = (std::uint64_t{1} << (64 - kept)) - 1;
  const std::uint64_t top = (g() | extended_integer_bit) & ~low;
  return {g() % 2 ? top | low : top, static_cast<std::uint16_t>(extended_bias + g() % 8)};
}

struct Operation {
  const char* name;
  Extended (*emulated)(Environment&, Extended, Extended);
  int (*exact)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
};

int mpfr_square_root(mpfr_ptr r, mpfr_srcptr a, mpfr_srcptr, mpfr_rnd_t rounding) {
  return mpfr_sqrt(r, a, rounding);
}

const Operation operations[] = {
    {"fadd", add, mpfr_add},
    {"fsub", subtract, mpfr_sub},
    {"fmul", multiply, mpfr_mul},
    {"fdiv", divide, mpfr_div},
    {"fsqrt", [](Environment& env, Extended a, Extended) { return square_root(env, a); },
     mpfr_square_root},
};

struct Mode {
  std::uint16_t control;  // exceptions masked
  int precision;
  mpfr_rnd_t rounding;
};

const Mode modes[] = {
    {0x037F, 64, MPFR_RNDN}, {0x077F, 64, MPFR_RNDD}, {0x0B7F, 64, MPFR_RNDU},
    {0x0F7F, 64, MPFR_RNDZ}, {0x027F, 53, MPFR_RNDN}, {0x007F, 24, MPFR_RNDN},
    {0x0E7F, 53, MPFR_RNDZ}, {0x087F, 24, MPFR_RNDU},
};

TEST(Mpfr, ElementaryCorrectlyRounded) {
  std::mt19937_64 g(0x5EED0020);
  mpfr_t a, b, r;
  mpfr_inits2(64, a, b, static_cast<mpfr_ptr>(nullptr));
  for (const Mode& mode : modes) {
    mpfr_init2(r, mode.precision);
    for (const Operation& op : operations) {
      int mismatches = 0;
      for (int i = 0; i < 4000 && mismatches < 5; ++i) {
        const bool boundary = i % 2 == 1;
        Extended x = boundary ? near_boundary(g, mode.precision / 2) : normal(g, -200, 200);
        const Extended y = boundary ? near_boundary(g, mode.precision / 2) : normal(g, -200, 200);
        if (op.exact == mpfr_square_root) {
          x.sign_exponent &= extended_max_exponent;  // a root of a positive number
        }
        set_exact(a, x);
        set_exact(b, y);
        const int ternary = op.exact(r, a, b, mode.rounding);
        Environment env{mode.control, 0};
        const Extended got = op.emulated(env, x, y);
        if (mpfr_zero_p(r)) continue;  // an exact difference of zero: its sign is the x87's rule
        const Extended want = to_extended(r);
        const bool inexact = (env.status & flag::precision) != 0;
        if (got != want || inexact != (ternary != 0)) {
          ++mismatches;
          ADD_FAILURE() << op.name << " cw=" << std::hex << mode.control << " " << x.sign_exponent
                        << ":" << x.significand << " " << y.sign_exponent << ":" << y.significand
                        << ": emulator " << got.sign_exponent << ":" << got.significand
                        << " sw=" << env.status << ", exact " << want.sign_exponent << ":"
                        << want.significand;
        }
      }
    }
    mpfr_clear(r);
  }
  mpfr_clears(a, b, static_cast<mpfr_ptr>(nullptr));
}

}  // namespace
}  // namespace emu
