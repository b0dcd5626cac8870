// KOLVEX's keyboard set-up: the enhanced keyboard from the model byte and the BIOS flag, DOS's
// Ctrl-Break checking switched off for the run and put back.
#include <gtest/gtest.h>

#include "platform/dos/machine.h"
#include "runtime/keyboard.h"
#include "tests/runtime/keyboard_script.h"

namespace kbtest {

const Build build = Build::kolvex;

void reset_machine(bool enhanced_keyboard) {
  dos::machine() = dos::MachineDescription{};
  dos::machine().enhanced_keyboard = enhanced_keyboard;
}

}  // namespace kbtest

namespace {

struct ModelCase {
  std::uint8_t model;
  bool keyboard_flag;
  bool enhanced;
};

// The enhanced keyboard is used where the model byte and the BIOS flag both allow it.
TEST(Setup, EnhancedFromModel) {
  const ModelCase cases[] = {{0xFC, true, true},  {0xFC, false, false}, {0xFE, true, true},
                             {0xFD, true, false}, {0xFF, true, false},  {0xF8, true, true},
                             {0x00, true, true}};
  for (const ModelCase& c : cases) {
    kbtest::reset_machine(c.keyboard_flag);
    dos::machine().model_byte = c.model;
    bool enhanced = !c.enhanced;
    const kbtest::Outcome outcome = kbtest::run_script(
        {}, "", [&] { enhanced = rt::keyboard_flags.enhanced_keyboard; });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(enhanced, c.enhanced) << std::hex << int(c.model);
  }
}

// The old BIOS functions, used without the enhanced flag, give the separate cursor keys as the
// keypad's.
TEST(Setup, SeparateKeysAsKeypads) {
  kbtest::reset_machine(true);
  dos::machine().model_byte = 0xFF;
  fake::Config config;
  config.keys = {{0xE0, 0x48}, {0xE0, 0x4B}};
  const kbtest::Outcome outcome = kbtest::run_script(config, "pw");
  EXPECT_EQ(outcome.results, (std::vector<std::string>{std::string("\0\x48", 2), std::string(1, 0)}));
}

// DOS's Ctrl-Break checking is off during the run and put back as found.
TEST(Setup, BreakOffThenPutBack) {
  for (const std::uint8_t found : {0, 1}) {
    kbtest::reset_machine(true);
    dos::machine().break_checking = found;
    int during = -1;
    fake::Config config;
    config.keys = {{'x', 0x2D}};
    const kbtest::Outcome outcome =
        kbtest::run_script(config, "w", [&] { during = dos::machine().break_checking; });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(during, 0);
    EXPECT_EQ(dos::machine().break_checking, found);
  }
}

// Ctrl-Break checking is put back when the end of redirected input ends the program.
TEST(Setup, BreakBackAtInputEnd) {
  kbtest::reset_machine(true);
  dos::machine().break_checking = 1;
  fake::Config config;
  config.stdin_kind = host::HandleKind::file;
  const kbtest::Outcome outcome = kbtest::run_script(config, "p");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(dos::machine().break_checking, 1);
}

}  // namespace
