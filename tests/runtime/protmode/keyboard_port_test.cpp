// ZANDRY's keyboard set-up: the keyboard type from KBD$, Ctrl-C and Ctrl-Break ignored, binary mode
// through the busy answers, the detached cases; and KbdCharIn's busy answers.
#include <gtest/gtest.h>

#include "platform/os2/doscalls.h"
#include "platform/os2/machine.h"
#include "runtime/keyboard.h"
#include "tests/runtime/keyboard_script.h"

namespace kbtest {

const Build build = Build::zandry;

void reset_machine(bool enhanced_keyboard) {
  os2::system() = os2::SystemDescription{};
  os2::system().enhanced_keyboard = enhanced_keyboard;
}

}  // namespace kbtest

namespace {

struct TypeCase {
  const char* name;
  bool protected_mode;
  bool opens;
  bool answers;
  bool enhanced_keyboard;
  bool flag;
  int opened;
  int queried;
  int closed;
};

// The keyboard type comes from KBD$ (opened, asked and closed again, in protected mode only);
// without an answer the keyboard counts as standard.
TEST(Setup, KeyboardTypeFromDevice) {
  const TypeCase cases[] = {
      {"Enhanced", true, true, true, true, true, 1, 1, 1},
      {"Standard", true, true, true, false, false, 1, 1, 1},
      {"QueryFails", true, true, false, true, false, 1, 1, 1},
      {"OpenFails", true, false, true, true, false, 0, 0, 0},
      {"RealMode", false, true, true, true, false, 0, 0, 0},
  };
  for (const TypeCase& c : cases) {
    kbtest::reset_machine(c.enhanced_keyboard);
    os2::system().protected_mode = c.protected_mode;
    os2::system().keyboard_device_opens = c.opens;
    os2::system().keyboard_type_answers = c.answers;
    bool flag = !c.flag;
    const kbtest::Outcome outcome =
        kbtest::run_script({}, "", [&] { flag = rt::keyboard_flags.enhanced_keyboard; });
    EXPECT_EQ(outcome.status, 0) << c.name;
    EXPECT_EQ(flag, c.flag) << c.name;
    EXPECT_EQ(os2::state().keyboard_device_opens, c.opened) << c.name;
    EXPECT_EQ(os2::state().keyboard_type_queries, c.queried) << c.name;
    EXPECT_EQ(os2::state().keyboard_device_closes, c.closed) << c.name;
  }
}

// Ctrl-C and Ctrl-Break are ignored, and binary mode is set even when the keyboard answers busy.
TEST(Setup, SignalsAndBinaryMode) {
  kbtest::reset_machine(true);
  os2::system().status_busy_answers = 3;
  std::uint16_t ctrl_c = 9;
  std::uint16_t ctrl_break = 9;
  const kbtest::Outcome outcome = kbtest::run_script({}, "", [&] {
    ctrl_c = os2::state().signal_actions[os2::SIG_CTRLC];
    ctrl_break = os2::state().signal_actions[os2::SIG_CTRLBREAK];
  });
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(ctrl_c, os2::SIGA_IGNORE);
  EXPECT_EQ(ctrl_break, os2::SIGA_IGNORE);
  EXPECT_EQ(os2::state().keyboard_mask, 4);
  EXPECT_EQ(os2::system().status_busy_answers, 0);
}

TEST(KbdCharIn, BusyIsAskedAgain) {
  kbtest::reset_machine(true);
  os2::system().keyboard_busy_answers = 3;
  fake::Config config;
  config.keys = {{'a', 0x1E}};
  config.later_keys = {{'b', 0x30}};
  const kbtest::Outcome outcome = kbtest::run_script(config, "pw");
  EXPECT_EQ(outcome.results, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(os2::system().keyboard_busy_answers, 0);
}

// Without a screen: standard input at the null device reads the keyboard, which is unavailable;
// from a file it is read as usual. Ctrl-Break is ignored in both, Ctrl-C and binary mode are not set.
TEST(Setup, DetachedNullFailsAtWait) {
  kbtest::reset_machine(true);
  fake::Config config;
  config.console = false;
  config.stdin_kind = host::HandleKind::null_device;
  config.stdout_kind = host::HandleKind::file;
  const kbtest::Outcome outcome = kbtest::run_script(config, "w");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(outcome.results.empty());
  EXPECT_EQ(os2::state().signal_actions[os2::SIG_CTRLBREAK], os2::SIGA_IGNORE);
  EXPECT_EQ(os2::state().signal_actions[os2::SIG_CTRLC], 0);
  EXPECT_EQ(os2::state().keyboard_mask, 0);
  EXPECT_EQ(os2::state().keyboard_device_opens, 0);
}

TEST(Setup, DetachedFileInputIsRead) {
  kbtest::reset_machine(true);
  fake::Config config;
  config.console = false;
  config.stdin_kind = host::HandleKind::file;
  config.stdout_kind = host::HandleKind::file;
  config.stdin_bytes = "q";
  const kbtest::Outcome outcome = kbtest::run_script(config, "pw");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.results, (std::vector<std::string>{"q"}));
}

}  // namespace
