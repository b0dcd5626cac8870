// y_log2_x and exp2_minus_1 against MPFR on known hard cases, on any processor.
#include <gtest/gtest.h>

#include "runtime/fp/emulator/emulator.h"
#include "tests/runtime/fp/emulator/accuracy.h"

namespace emu {
namespace {

using namespace emu::accuracy;

// Operands on which the earlier kernels came closest to the bound or went beyond it (the first
// reported in use, the others the survey's worst), and the survey's worst for the present ones.
struct HardCase {
  bool log = true;  // y × log2(x), else 2^x - 1
  Extended x;
  Extended y;
};
constexpr HardCase hard_cases[] = {
    {true, {0xFF6F0291C39B89E0, 0x3FFE}, {0x9000801080000000, 0xBFFD}},  // 0.548 ulp
    {true, {0xFF7D41C6F27F48FB, 0x3FFE}, {0x9D8A71D17E44CF7F, 0x3FFD}},  // 0.562
    {true, {0xFF7F2FB8DF0AC491, 0x3FFE}, {0xA4FFA8D126B84DB5, 0x4001}},  // 0.549
    {true, {0xFF5A5F4E2FB3209F, 0x3FFE}, {0x8000000000000000, 0x3FFF}},  // 0.548
    {true, {0xFF7AD82410E6C28C, 0x3FFE}, {0x845AA061E62D8880, 0x3FFF}},  // 0.539
    {true, {0x8000A7FA01046DC3, 0x3FFF}, {0x8000000000000000, 0x3FFF}},
    {true, {0x800073B6991BB8F8, 0x3FFF}, {0xC074A4BC14C78031, 0xBFFC}},
    {false, {0x805019DA75BA20BB, 0xBFF6}, {}},  // 0.524
    {false, {0xFFCA8927F6053680, 0x3FF5}, {}},  // 0.520
    {false, {0xFD6DE4C2EE05056E, 0x3FF4}, {}},
    {false, {0xA376F48E7BA59C29, 0x3FBF}, {}},
    {false, {0xBBBFAC139A420D2F, 0x3FFB}, {}},
    {false, {0x8BF5DA86864E6D95, 0x3FF2}, {}},
    {false, {0xB6738A8846A0E616, 0x3FF3}, {}},
    // Above half a unit with the earlier series, where the x87 rounds correctly (0x037F).
    {false, {0x8001093F3EDD5B02, 0xBFF2}, {}},  // 0.500816: ...32CF for ...32CE
    {false, {0x860C793281778775, 0x3FF2}, {}},  // 0.500650: ...983D for ...983E
    // The survey's worst with the present series, either side of 2^-13.
    {false, {0x80389C729D5BB563, 0x3FF2}, {}},  // 0.500201
    {false, {0x838E529F422A795C, 0x3FF2}, {}},  // 0.500186
    {false, {0xB6CE686BEC04CA3D, 0xBFF1}, {}},  // 0.500107
};

// F2XM1's bound: before its one rounding the result is within 2^-75 of itself, so that it is
// within 0.5 + 2^-11 units in the last place of 2^x - 1.
constexpr double exp2_bound = 0.5 + 0x1p-11;

TEST(Transcendental, HardCasesAccurate) {
  for (const HardCase& c : hard_cases) {
    Environment env{control, 0};
    const Extended r = c.log ? emu::y_log2_x(env, c.x, c.y) : emu::exp2_minus_1(env, c.x);
    const ErrorPair errors = c.log ? log_errors(r, r, c.x, c.y) : exp_errors(r, r, c.x);
    EXPECT_LT(errors.emulator, bound) << std::hex << c.x.sign_exponent << ":" << c.x.significand
                                      << " " << c.y.sign_exponent << ":" << c.y.significand;
    if (!c.log) {
      EXPECT_LT(errors.emulator, exp2_bound) << std::hex << c.x.significand;
    }
  }
}

}  // namespace
}  // namespace emu
