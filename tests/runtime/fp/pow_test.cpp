// pow's case table and main path on both arithmetic paths, and the choice of the exception code.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "fpu_paths.h"  // tests/runtime/fp/cpu/<processor>/
#include "runtime/fp/fp_support.h"
#include "runtime/fp/pow.h"
#include "tests/runtime/fp/program.h"

namespace {

using emu::Extended;
using emu::from_long_double;

constexpr long double infinity = __builtin_infl();
const Extended indefinite = emu::extended_indefinite;
const Extended plus_infinity{0x8000000000000000ull, 0x7FFF};
const Extended quiet_nan_1{0xC000000000000001ull, 0x7FFF};
const Extended quiet_nan_2{0xC000000000000002ull, 0xFFFF};
const Extended denormal{0x0000000000000001ull, 0x0000};

struct Operand {
  Operand(long double v) : bits(from_long_double(v)) {}  // NOLINT: a table of plain numbers
  Operand(Extended e) : bits(e) {}                       // NOLINT
  Extended bits;
};

// `expected` is the exact result unless `approx`, where it is the reference value and the result
// may differ by a few units in the last place.
struct PowCase {
  const char* name;
  Operand b;
  Operand y;
  std::uint16_t control;
  std::uint16_t error;
  Operand expected = 0.0L;
  bool approx = false;
};

const PowCase pow_cases[] = {
    // The test's own values and the classic ones.
    {"one_to_the_hundredth", 1.0L, 0.01f, 0x1332, 0, 1.0L},
    {"counts_limit_to_the_hundredth", 16777216.0L, 0.01f, 0x1332, 0,
     std::exp2l(24.0L * static_cast<long double>(0.01f)), true},
    {"minus_two_cubed", -2.0L, 3.0L, 0x1332, 0, -8.0L},
    {"minus_two_squared", -2.0L, 2.0L, 0x1332, 0, 4.0L},
    {"minus_two_to_the_minus_three", -2.0L, -3.0L, 0x1332, 0, -0.125L},
    {"minus_two_to_a_half", -2.0L, 0.5L, 0x1332, 5},
    {"minus_one_to_two_to_the_63", -1.0L, 0x1p63L, 0x1332, 0, 1.0L},
    {"minus_one_to_two_to_the_64", -1.0L, 0x1p64L, 0x1332, 5},
    {"zero_to_the_zero", 0.0L, 0.0L, 0x1332, 0, 1.0L},
    {"zero_squared", 0.0L, 2.0L, 0x1332, 0, 0.0L},
    {"zero_to_the_minus_one", 0.0L, -1.0L, 0x1332, 5},
    {"two_to_the_minus_40000", 2.0L, -40000.0L, 0x1332, 0, 0.0L},
    {"two_to_the_40000", 2.0L, 40000.0L, 0x1332, 6},
    // The main path's steps: exact powers, a negative fraction, the scaling near and beyond the
    // working format's range (no report), an exponent too large for the product.
    {"four_to_a_half", 4.0L, 0.5L, 0x1332, 0, 2.0L},
    {"quarter_to_a_half", 0.25L, 0.5L, 0x1332, 0, 0.5L},
    {"two_to_minus_a_half", 2.0L, -0.5L, 0x1332, 0, 0x1.6a09e667f3bcc908p-1L, true},
    {"two_to_the_16000", 2.0L, 16000.0L, 0x1332, 0, 0x1p16000L},
    {"two_to_the_20000", 2.0L, 20000.0L, 0x1332, 0, infinity},
    {"two_to_the_2_to_the_130", 2.0L, 0x1p130L, 0x1332, 6},
    {"half_to_the_2_to_the_130", 0.5L, 0x1p130L, 0x1332, 0, 0.0L},
    {"one_to_the_2_to_the_130", 1.0L, 0x1p130L, 0x1332, 0, 1.0L},
    // The case table's other cells; a denormal counts as zero.
    {"finite_to_the_zero", -3.0L, 0.0L, 0x1332, 0, 1.0L},
    {"finite_to_a_denormal", 3.0L, denormal, 0x1332, 0, 1.0L},
    {"denormal_squared", denormal, 2.0L, 0x1332, 0, 0.0L},
    {"denormal_to_the_minus_one", denormal, -1.0L, 0x1332, 5},
    {"finite_to_nan", 2.0L, quiet_nan_1, 0x1332, 5},
    {"finite_to_nan_masked", 2.0L, quiet_nan_1, 0x1333, 0, quiet_nan_1},
    {"nan_to_finite", quiet_nan_1, 2.0L, 0x1333, 0, quiet_nan_1},
    {"nan_to_the_zero", quiet_nan_1, 0.0L, 0x1332, 5},
    {"nan_to_nan_gives_their_sum", quiet_nan_1, quiet_nan_2, 0x1333, 0, quiet_nan_2},
    {"nan_to_infinity", quiet_nan_1, infinity, 0x1333, 0, quiet_nan_1},
    {"two_to_plus_infinity", 2.0L, infinity, 0x1332, 6},
    {"two_to_minus_infinity", 2.0L, -infinity, 0x1332, 0, 0.0L},
    {"minus_two_to_infinity", -2.0L, infinity, 0x1332, 5},
    {"zero_to_plus_infinity", 0.0L, infinity, 0x1332, 0, 0.0L},
    {"zero_to_minus_infinity", 0.0L, -infinity, 0x1332, 5},
    {"infinity_to_the_zero", infinity, 0.0L, 0x1332, 5},
    {"infinity_squared", infinity, 2.0L, 0x1332, 6},
    {"infinity_to_the_minus_two", infinity, -2.0L, 0x1332, 0, 0.0L},
    {"minus_infinity_squared", -infinity, 2.0L, 0x1332, 5},
    {"infinity_to_nan", infinity, quiet_nan_1, 0x1332, 5},
    {"infinity_to_infinity", infinity, infinity, 0x1332, 6},
    {"infinity_to_minus_infinity", infinity, -infinity, 0x1332, 0, 0.0L},
    // Conditions judged by the caller's word: masked, they return the cell's result.
    {"domain_masked", -2.0L, 0.5L, 0x1333, 0, indefinite},
    {"singularity_masked", 0.0L, -1.0L, 0x133A, 0, plus_infinity},
    {"overflow_masked", 2.0L, 40000.0L, 0x133A, 0, plus_infinity},
    // Projective infinity: an infinite operand gives indefinite with the domain condition.
    {"projective_two_to_infinity", 2.0L, infinity, 0x0333, 0, indefinite},
    {"projective_infinity_squared", infinity, 2.0L, 0x0333, 0, indefinite},
    {"projective_zero_to_infinity", 0.0L, infinity, 0x0333, 0, indefinite},
    {"projective_nan_to_infinity", quiet_nan_1, infinity, 0x0333, 0, quiet_nan_1},
    {"projective_affects_only_infinities", 2.0L, 3.0L, 0x0332, 0, 8.0L},
};

template <class Fpu>
struct PowRun {
  Extended result;
  std::uint16_t control_before = 0;  // as the x87 reads it back (bit 6 reads as 1)
  std::uint16_t control_after = 0;
  std::uint16_t status_after = 0;
};

template <class Fpu>
PowRun<Fpu> run_pow(const PowCase& c, fp_test::Outcome& outcome) {
  static PowRun<Fpu> run;
  static const PowCase* current;
  run = {};
  current = &c;
  outcome = fp_test::run_program({}, [] {
    const PowCase& c = *current;
    Fpu::set_control_word(c.control);
    run.control_before = Fpu::control_word();
    const auto b = Fpu::from_bits(c.b.bits.significand, c.b.bits.sign_exponent);
    const auto y = Fpu::from_bits(c.y.bits.significand, c.y.bits.sign_exponent);
    const auto r = rt::fp::pow<Fpu>(b, y);
    run.control_after = Fpu::control_word();
    run.status_after = Fpu::status_word();
    Fpu::bits(r, run.result.significand, run.result.sign_exponent);
    Fpu::set_control_word(rt::fp::run_time_control_word);
  });
  return run;
}

// Each test runs on every path of the processor, and ctest names it by the path:
// Pow.CaseTable<rt::fp::HardwareFpu>. No name generator: CMake's test discovery finds a typed
// test's type only after its number.
template <class Fpu>
class Pow : public ::testing::Test {};
TYPED_TEST_SUITE(Pow, fp_test::FpuPaths);

// pow follows its case table and its main path in every case of pow_cases.
TYPED_TEST(Pow, CaseTable) {
  using Fpu = TypeParam;
  for (const PowCase& c : pow_cases) {
    SCOPED_TRACE(c.name);
    fp_test::Outcome outcome;
    const PowRun<Fpu> run = run_pow<Fpu>(c, outcome);
    EXPECT_EQ(outcome.status, 0);
    ASSERT_EQ(outcome.error, c.error);
    if (c.error != 0) continue;
    if (c.approx) {
      const long double got = emu::to_long_double(run.result);
      const long double want = emu::to_long_double(c.expected.bits);
      EXPECT_LE(std::fabs(got - want), 4 * 0x1p-63L * want) << static_cast<double>(got);
    } else {
      EXPECT_EQ(run.result.sign_exponent, c.expected.bits.sign_exponent);
      EXPECT_EQ(run.result.significand, c.expected.bits.significand);
    }
    EXPECT_EQ(run.control_after, run.control_before);
    // The emulator clears every flag pow raised; the coprocessor leaves the masked ones.
    if (Fpu::cheap_control) {
      EXPECT_EQ(run.status_after & 0x3F, 0);
    }
    EXPECT_EQ(run.status_after & ~c.control & 0x3F, 0);
  }
}

// The comparisons pow relies on, in both operand forms (a value kept and a value dropped); an
// unordered pair compares false. All exceptions masked, so that the NaN raises nothing.
TYPED_TEST(Pow, Unordered) {
  using Fpu = TypeParam;
  Fpu::set_control_word(0x037F);
  auto value = [](const Operand& o) {
    return Fpu::from_bits(o.bits.significand, o.bits.sign_exponent);
  };
  auto kept = value(1.0L);
  auto nan = value(quiet_nan_1);
  EXPECT_TRUE(Fpu::less(kept, value(2.0L)));
  EXPECT_FALSE(Fpu::less(kept, value(1.0L)));
  EXPECT_TRUE(Fpu::equal(kept, value(1.0L)));
  EXPECT_TRUE(Fpu::less(value(1.0L), value(2.0L)));
  EXPECT_FALSE(Fpu::less(value(2.0L), value(1.0L)));
  EXPECT_FALSE(Fpu::less(nan, value(2.0L)));
  EXPECT_FALSE(Fpu::equal(nan, value(2.0L)));
  EXPECT_FALSE(Fpu::less(value(1.0L), value(quiet_nan_1)));
  EXPECT_FALSE(Fpu::equal(value(1.0L), value(quiet_nan_1)));
  Fpu::clear_exceptions();
  Fpu::set_control_word(0x037F);
  rt::fp::fp_reset();
}

// pow of two singles in memory gives what pow of the loaded values gives, bit for bit, in every cell
// and on the main path's shortcut (0 <= x < 1/2), under the run time's fields and under words that
// change them. Every exception is masked, so that no condition is reported and the result is the
// cell's; the bases sweep the singles' exponents, around one and around x = 1/2 for y = 0.01.
TYPED_TEST(Pow, OfSinglesAsOfLoadedValues) {
  using Fpu = TypeParam;
  const std::uint32_t specials[] = {
      0x00000000, 0x80000000, 0x00000001, 0x807FFFFF, 0x3F800000, 0x3F7FFFFF, 0x3F800001,
      0x3F000000, 0x40000000, 0x40400000, 0xC0000000, 0xC0400000, 0x3C23D70A, 0xBC23D70A,
      0x4B800000, 0x58800000, 0x587FFFFF, 0x58800001, 0x7F7FFFFF, 0xFF7FFFFF, 0x7F800000,
      0xFF800000, 0x7FC00001, 0xFFC00002, 0x7F800001, 0x3F000001, 0x00800000, 0x7E000000,
      // Where the exponents alone bound y × log2(b) below 1/2, and just past it: y just below
      // 1/8 with b just below and at 16; the pass's y with b just below and at 2^32.
      0x3DFFFFFF, 0x417FFFFF, 0x41800000, 0x4F7FFFFF, 0x4F800000};
  std::vector<std::uint32_t> bases(std::begin(specials), std::end(specials));
  std::uint32_t seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    bases.push_back(seed >> 1);  // positive, any exponent
  }
  for (const std::uint16_t control : {0x133F, 0x033F, 0x173F, 0x1B3F, 0x103F, 0x123F}) {
    for (const std::uint32_t y_bits : specials) {
      for (const std::uint32_t b_bits : bases) {
        const float b = std::bit_cast<float>(b_bits), y = std::bit_cast<float>(y_bits);
        Fpu::set_control_word(control);
        Extended of_singles, of_values;
        Fpu::bits(rt::fp::pow<Fpu>(b, y), of_singles.significand, of_singles.sign_exponent);
        const std::uint16_t control_after = Fpu::control_word();
        const auto loaded_y = Fpu::load(y);
        const auto loaded_b = Fpu::load(b);
        Fpu::bits(rt::fp::pow<Fpu>(loaded_b, loaded_y), of_values.significand,
                  of_values.sign_exponent);
        ASSERT_EQ(of_singles, of_values) << std::hex << "b " << b_bits << " y " << y_bits
                                         << " control " << control;
        ASSERT_EQ(control_after, Fpu::control_word());
      }
    }
  }
  Fpu::clear_exceptions();
  Fpu::set_control_word(0x037F);
  rt::fp::fp_reset();
}

// The run-time error numbers of the eleven exception codes, indexed by code.
TEST(ErrorNumbers, ElevenIndexedByCode) {
  const std::uint16_t expected[] = {6, 5, 11, 6, 6, 5, 5, 5, 6, 5, 5};
  for (std::uint8_t code = 0x81; code <= 0x8B; ++code) {
    EXPECT_EQ(rt::fp::error_number_for(code), expected[code - 0x81]) << int{code};
  }
}

// Opcodes as the x87 records them: the low three bits of the first byte, then the ModR/M byte.
constexpr std::uint16_t opcode_fdivrp = 0x6F9, opcode_fsqrt = 0x1FA, opcode_fld_single = 0x105,
                        opcode_fld_register = 0x1C1;

struct FaultCase {
  const char* name;
  std::uint16_t status;
  std::uint16_t control;
  std::uint16_t opcode;
  std::uint8_t code;
};

const FaultCase fault_cases[] = {
    {"invalid", 0x0081, 0x1332, opcode_fdivrp, 0x81},
    {"zero_divide", 0x0084, 0x1332, opcode_fdivrp, 0x83},
    {"overflow_with_precision", 0x00A8, 0x1332, opcode_fdivrp, 0x84},
    {"invalid_before_zero_divide", 0x0085, 0x1332, opcode_fdivrp, 0x81},
    {"zero_divide_before_overflow", 0x008C, 0x1332, opcode_fdivrp, 0x83},
    {"square_root_of_negative", 0x0081, 0x1332, opcode_fsqrt, 0x88},
    {"load_of_single_dropped", 0x0081, 0x1332, opcode_fld_single, 0},
    {"load_of_register_dropped", 0x0081, 0x1332, opcode_fld_register, 0},
    {"stack_full", 0x02C1, 0x1332, opcode_fld_single, 0x8A},
    {"stack_empty", 0x00C1, 0x1332, opcode_fdivrp, 0x8B},
    {"denormal_handled_inside", 0x0082, 0x1330, opcode_fdivrp, 0},
    {"masked_flags_only", 0x0030, 0x1332, opcode_fdivrp, 0},
    {"underflow_unmasked", 0x00B0, 0x1322, opcode_fdivrp, 0x85},
    {"precision_unmasked", 0x00A0, 0x1312, opcode_fdivrp, 0x86},
};

// The exception code is picked by priority among the unmasked flags.
TEST(ExceptionCodes, UnmaskedByPriority) {
  for (const FaultCase& c : fault_cases) {
    EXPECT_EQ(rt::fp::code_for_fault(c.status, c.control, c.opcode), c.code) << c.name;
  }
  // The emulator has no stack faults and drops no load's invalid operation.
  EXPECT_EQ(rt::fp::code_for_flags(0x0001, 0x1332, false), 0x81);
  EXPECT_EQ(rt::fp::code_for_flags(0x0001, 0x1332, true), 0x88);
  EXPECT_EQ(rt::fp::code_for_flags(0x0022, 0x1330, false), 0);
}

}  // namespace
