// Differential test of the elementary operations against this machine's x87: every precision and
// rounding control, each from a status word with the condition codes clear and with them set, a
// table of special operands and seeded random operands; result bits, exception flags and the
// condition codes that each instruction defines (C1 included, which a NaN result clears) must be
// identical.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "runtime/fp/emulator/emulator.h"
#include "tests/runtime/fp/emulator/operands.h"
#include "tests/runtime/fp/emulator/x87_hardware.h"

namespace emu {
namespace {

using emu::Environment;

// All exceptions masked; precision control 0..3 (1 is reserved) times the four rounding controls.
std::vector<std::uint16_t> control_words() {
  std::vector<std::uint16_t> words;
  for (std::uint16_t rc = 0; rc < 4; ++rc) {
    for (std::uint16_t pc = 0; pc < 4; ++pc) words.push_back(0x007F | (pc << 8) | (rc << 10));
  }
  return words;
}

// The status word before each operation: no flags with C0..C3 clear, and with all four set, so that
// a condition code the instruction leaves alone, clears or sets shows either way.
constexpr std::uint16_t statuses_before[] = {0x0000, 0x4700};

std::string hex(Extended x) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016" PRIX64, x.sign_exponent, x.significand);
  return text;
}

// Seeded operands that reach the interesting paths: any encoding, values near 1 whose low bits sit
// on rounding boundaries, extremes of the exponent range, denormals.
class OperandSource {
 public:
  explicit OperandSource(std::uint64_t seed) : engine_(seed) {}

  std::uint64_t bits() { return engine_(); }

  std::uint64_t significand() {
    std::uint64_t s = bits() | extended_integer_bit;
    switch (bits() % 5) {
      case 0:  // random
        break;
      case 1:  // trailing zeros
        s &= ~std::uint64_t{0} << (bits() % 64);
        break;
      case 2:  // trailing ones
        s |= (std::uint64_t{1} << (bits() % 64)) - 1;
        break;
      case 3: {  // a run of zeros after a one just at, above or below the rounding point of 24 or
                 // 53
        const int point = bits() % 2 ? 40 : 11;  // bits dropped
        const int offset = static_cast<int>(bits() % 3) - 1;
        s &= ~std::uint64_t{0} << (point + offset);
        s |= std::uint64_t{1} << (point - 1);
        break;
      }
      case 4: {  // a square, or twice one, plus a little: square roots on a rounding boundary
        const std::uint64_t j = (bits() >> 33) | 0x80000000;
        const std::uint64_t square = bits() % 2 ? j * j : 2 * (j & 0xB504F333) * (j & 0xB504F333);
        s = (square + bits() % 8 - 4) | extended_integer_bit;
        break;
      }
    }
    return s;
  }

  Extended value() {
    const std::uint16_t sign = (bits() & 1) ? 0x8000 : 0;
    switch (bits() % 16) {
      case 0:
        return {bits(), static_cast<std::uint16_t>(bits())};
      case 1:
        return {bits() >> (bits() % 64), sign};  // denormal
      case 2:
        return {significand(), static_cast<std::uint16_t>(sign | (1 + bits() % 80))};
      case 3:
        return {significand(), static_cast<std::uint16_t>(sign | (0x7FFE - bits() % 80))};
      case 4:
        return special_operands[bits() % special_operands.size()];
      default:
        return {significand(), static_cast<std::uint16_t>(sign | (0x3FFF - 70 + bits() % 140))};
    }
  }

  // A second operand, often close to the first so that sums cancel and quotients sit near 1, and
  // now and then a zero (the comparisons' fast path against zero).
  Extended partner(Extended a) {
    switch (bits() % 8) {
      case 0:
        return {a.significand + (bits() % 8) - 4,
                static_cast<std::uint16_t>(a.sign_exponent ^ 0x8000)};
      case 1: {
        const std::uint16_t e =
            static_cast<std::uint16_t>((a.sign_exponent & 0x7FFF) - bits() % 70);
        return {significand(), static_cast<std::uint16_t>((bits() & 0x8000) | e)};
      }
      case 2:
        return {0, static_cast<std::uint16_t>(bits() & 0x8000)};
      default:
        return value();
    }
  }

 private:
  std::mt19937_64 engine_;
};

// Counts mismatches and describes the first of each kind (which status bits differ, and whether the
// result bits do), so that one failing run shows every distinct fault.
struct Mismatch {
  int count = 0;
  std::vector<std::uint32_t> kinds;
  std::string first;
};

template <typename Describe>
void check(Mismatch& m, const char* name, std::uint16_t control, std::uint16_t before,
           Describe operands, x87::Outcome hw, Extended emu_value, std::uint16_t emu_status,
           std::uint16_t mask) {
  if (hw.value == emu_value && (hw.status & mask) == (emu_status & mask)) [[likely]]
    return;
  ++m.count;
  const std::uint32_t kind =
      ((hw.status ^ emu_status) & mask) | (hw.value == emu_value ? 0 : 0x10000);
  if (m.kinds.size() < 12 && std::find(m.kinds.begin(), m.kinds.end(), kind) == m.kinds.end()) {
    m.kinds.push_back(kind);
    char line[256];
    std::snprintf(line, sizeof line,
                  "%s cw=%04X sw=%04X before, %s: x87 %s sw=%04X, emulator %s sw=%04X\n", name,
                  control, before, operands().c_str(), hex(hw.value).c_str(), hw.status & mask,
                  hex(emu_value).c_str(), emu_status & mask);
    m.first += line;
  }
}

constexpr std::uint16_t exceptions = 0x023F;        // IE..PE and C1, the round-up indication
constexpr std::uint16_t comparison_codes = 0x4500;  // C3, C2, C0
constexpr std::uint16_t examine_codes = 0x4700;     // C3, C2, C1, C0

// Each case is named by its instruction.
struct BinaryCase {
  const char* name = "";
  x87::Outcome (*hardware)(Extended, Extended, std::uint16_t, std::uint16_t) = nullptr;
  Extended (*emulator)(Environment&, Extended, Extended) = nullptr;
  std::uint16_t mask = 0;
};

void PrintTo(const BinaryCase& c, std::ostream* os) {
  *os << c.name;
}

template <void (*Compare)(Environment&, Extended, Extended)>
Extended as_value(Environment& env, Extended a, Extended b) {
  Compare(env, a, b);
  return a;
}

// Comparisons produce no value: both sides report operand a, so that only the codes are compared.
x87::Outcome compare_hw(Extended a, Extended b, std::uint16_t cw, std::uint16_t before) {
  x87::Outcome o = x87::compare(a, b, cw, before);
  o.value = a;
  return o;
}
x87::Outcome compare_unordered_hw(Extended a, Extended b, std::uint16_t cw, std::uint16_t before) {
  x87::Outcome o = x87::compare_unordered(a, b, cw, before);
  o.value = a;
  return o;
}

// Operand pairs met in use, each with the control and status word it met them under.
struct RecordedPair {
  Extended a;
  Extended b;
  std::uint16_t control = 0;
  std::uint16_t before = 0;
};
constexpr RecordedPair recorded_pairs[] = {
    // The indefinite divided by a number, C1 set before: a NaN result clears it.
    {{0xC000000000000000, 0xFFFF}, {0x800000000001EF01, 0xBF99}, 0x187F, 0x4211},
};

class Binary : public testing::TestWithParam<BinaryCase> {};

TEST_P(Binary, MatchesHardware) {
  const BinaryCase& op = GetParam();
  Mismatch m;
  const auto run = [&](Extended a, Extended b) {
    for (std::uint16_t cw : control_words()) {
      for (std::uint16_t before : statuses_before) {
        Environment env{cw, before};
        const Extended r = op.emulator(env, a, b);
        check(
            m, op.name, cw, before, [&] { return hex(a) + " " + hex(b); },
            op.hardware(a, b, cw, before), r, env.status, op.mask);
      }
    }
  };
  for (const RecordedPair& p : recorded_pairs) {
    Environment env{p.control, p.before};
    const Extended r = op.emulator(env, p.a, p.b);
    check(
        m, op.name, p.control, p.before, [&] { return hex(p.a) + " " + hex(p.b); },
        op.hardware(p.a, p.b, p.control, p.before), r, env.status, op.mask);
  }
  for (Extended a : special_operands) {
    for (Extended b : special_operands) run(a, b);
  }
  OperandSource source(0x5EED0001);
  for (int i = 0; i < 100000; ++i) {
    const Extended a = source.value();
    run(a, source.partner(a));
  }
  EXPECT_EQ(m.count, 0) << m.first;
}

INSTANTIATE_TEST_SUITE_P(
    X87, Binary,
    testing::Values(BinaryCase{"fadd", x87::add, emu::add, exceptions},
                    BinaryCase{"fsub", x87::subtract, emu::subtract, exceptions},
                    BinaryCase{"fmul", x87::multiply, emu::multiply, exceptions},
                    BinaryCase{"fdiv", x87::divide, emu::divide, exceptions},
                    BinaryCase{"fscale", x87::scale, emu::scale, exceptions},
                    BinaryCase{"fcom", compare_hw, as_value<emu::compare>,
                               exceptions | comparison_codes},
                    BinaryCase{"fucom", compare_unordered_hw, as_value<emu::compare_unordered>,
                               exceptions | comparison_codes}),
    [](const testing::TestParamInfo<BinaryCase>& info) { return std::string(info.param.name); });

struct UnaryCase {
  const char* name = "";
  x87::Outcome (*hardware)(Extended, std::uint16_t, std::uint16_t) = nullptr;
  Extended (*emulator)(Environment&, Extended) = nullptr;
  std::uint16_t mask = 0;
};

void PrintTo(const UnaryCase& c, std::ostream* os) {
  *os << c.name;
}

Extended examine_value(Environment& env, Extended x) {
  emu::examine(env, x);
  return x;
}
Extended store_single_value(Environment& env, Extended x) {
  return {emu::store_single(env, x), 0};
}

class Unary : public testing::TestWithParam<UnaryCase> {};

TEST_P(Unary, MatchesHardware) {
  const UnaryCase& op = GetParam();
  Mismatch m;
  const auto run = [&](Extended a) {
    for (std::uint16_t cw : control_words()) {
      for (std::uint16_t before : statuses_before) {
        Environment env{cw, before};
        const Extended r = op.emulator(env, a);
        check(
            m, op.name, cw, before, [&] { return hex(a); }, op.hardware(a, cw, before), r,
            env.status, op.mask);
      }
    }
  };
  for (Extended a : special_operands) run(a);
  OperandSource source(0x5EED0002);
  for (int i = 0; i < 100000; ++i) run(source.value());
  EXPECT_EQ(m.count, 0) << m.first;
}

INSTANTIATE_TEST_SUITE_P(
    X87, Unary,
    testing::Values(UnaryCase{"fsqrt", x87::square_root, emu::square_root, exceptions},
                    UnaryCase{"frndint", x87::round_to_integer, emu::round_to_integer, exceptions},
                    UnaryCase{"fst_m32", x87::store_single, store_single_value, exceptions},
                    UnaryCase{"fxam", x87::examine, examine_value, exceptions | examine_codes},
                    UnaryCase{"fchs", x87::negate, emu::negate, exceptions},
                    UnaryCase{"fabs", x87::absolute, emu::absolute, exceptions}),
    [](const testing::TestParamInfo<UnaryCase>& info) { return std::string(info.param.name); });

TEST(LoadSingle, MatchesHardware) {
  Mismatch m;
  const auto run = [&](std::uint32_t bits) {
    const auto operand = [&] {
      char text[16];
      std::snprintf(text, sizeof text, "%08X", bits);
      return std::string(text);
    };
    for (std::uint16_t cw : control_words()) {
      for (std::uint16_t before : statuses_before) {
        Environment env{cw, before};
        const Extended r = emu::load_single(env, bits);
        check(m, "fld_m32", cw, before, operand, x87::load_single(bits, cw, before), r, env.status,
              exceptions);
      }
    }
  };
  for (std::uint32_t bits : {0x00000000u, 0x80000000u, 0x00000001u, 0x807FFFFFu, 0x00400000u,
                             0x00800000u, 0x7F7FFFFFu, 0x3F800000u, 0x7F800000u, 0xFF800000u,
                             0x7FC00000u, 0xFFC00001u, 0x7F800001u, 0xFFBFFFFFu, 0x3C23D70Au}) {
    run(bits);
  }
  std::mt19937 engine(0x5EED0003);
  for (int i = 0; i < 20000; ++i) run(engine());
  EXPECT_EQ(m.count, 0) << m.first;
}

}  // namespace
}  // namespace emu
