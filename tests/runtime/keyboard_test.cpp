// key_poll and key_wait in each build: scripted keystrokes and redirected standard input.
#include <gtest/gtest.h>

#include <optional>

#include "tests/runtime/keyboard_script.h"

namespace {

using host::Keystroke;
using kbtest::Build;

// Appends code by code, so that a zero becomes part of the string; a literal converted from a
// plain character pointer would stop at it.
std::string bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s.push_back(static_cast<char>(c));
  return s;
}

// One zero byte, which is a key's result; the empty string in the tables below stands for a poll
// that delivered nothing.
const std::string nul = bytes({0});

constexpr Keystroke up{0, 0x48};
constexpr Keystroke break_key{0, 0};
// With character 0 this scan code delivers nothing: a poll returns empty and a wait goes on to the
// next key.
constexpr Keystroke alt_enter{0, 0x1C};
constexpr Keystroke character_fd{0xFD, 0};

struct Case {
  const char* name;
  bool enhanced;
  std::vector<Keystroke> keys;        // typed ahead
  std::vector<Keystroke> later_keys;  // typed while the program waits
  std::string script;
  std::vector<std::string> kolvex;
  // Left empty when both builds give the results in `kolvex`.
  std::optional<std::vector<std::string>> zandry;  // where the builds differ
  // GoogleTest finds this by argument-dependent lookup and prints the name for a failing case
  // instead of its raw contents.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// Script letters match results one to one. In UpPollScanWaitZero the first poll returns 0 and
// 0x48, the wait returns 0 alone, and the last poll is empty, so the wait left no scan code
// behind. A poll that meets an ignored key uses it up and returns empty, whereas one that meets
// the break key goes on to the next key in the same call. In IgnoredScansUsedUp two polls use up
// two of the four keys, then the wait discards the other two and takes the later 'z'.
const Case script_cases[] = {
    {"NoKeyPollsEmpty", true, {}, {}, "pp", {"", ""}, {}},
    {"UpPollScanWaitZero", true, {up, up}, {}, "pwp", {bytes({0, 0x48}), nul, ""}, {}},
    {"FunctionKeysPoll", true, {{0, 0x3B}, {0, 0x54}, {0, 0x86}}, {}, "ppp",
     {bytes({0, 0x3B}), bytes({0, 0x54}), bytes({0, 0x86})}, {}},
    {"FunctionKeysWait", true, {{0, 0x3B}, {0, 0x54}, {0, 0x86}}, {}, "wwwp",
     {nul, nul, nul, ""}, {}},
    {"AltEnterPollIgnored", true, {alt_enter, {'a', 0x1E}}, {}, "pp", {"", "a"}, {}},
    {"AltEnterWaitIgnored", true, {alt_enter}, {{'b', 0x30}}, "w", {"b"}, {}},
    {"BreakAloneEmptyPoll", true, {break_key}, {}, "pp", {"", ""}, {}},
    {"BreakThenKeyOnePoll", true, {break_key, {'a', 0x1E}}, {}, "pp", {"a", ""}, {}},
    {"BreakAtWaitGivesZero", true, {break_key}, {}, "wp", {nul, ""}, {}},
    {"BreakInWaitIsZero", true, {}, {break_key}, "w", {nul}, {}},
    {"FdAheadIgnoredByPoll", true, {character_fd, {'a', 0x1E}}, {}, "pp", {"", "a"}, {}},
    {"FdAheadIgnoredByWait", true, {character_fd, {'a', 0x1E}}, {}, "wp", {"a", ""}, {}},
    {"FdTypedDuringWait", true, {}, {character_fd, {'c', 0x2E}}, "w", {"c"}, {{bytes({0xFD})}}},
    {"HighCharsUnchanged", true, {{0x80, 0}, {0xFE, 0}, {0xFF, 0}, {0, 0xFD}, {0, 0xFE}},
     {}, "ppppp", {bytes({0x80}), bytes({0xFE}), bytes({0xFF}), bytes({0x80}), bytes({0xFE})}, {}},
    {"SeparateUpEnhanced", true, {{0xE0, 0x48}, {0xE0, 0x48}}, {}, "pw",
     {bytes({0, 0x48}), nul}, {}},
    {"AltKeypad224Ignored", true, {{0xE0, 0}, {0xF0, 0}}, {}, "pp", {"", ""}, {}},
    {"AltKp224NoEnhanced", false, {{0xE0, 0}, {0xF0, 0}}, {}, "pw",
     {bytes({0xE0}), bytes({0xF0})}, {}},
    {"KeypadEnterAndSlash", true, {{13, 0xE0}, {'/', 0xE0}}, {}, "pw", {"\r", "/"}, {}},
    {"EscAndCtrlBracket", true, {{27, 0x01}, {27, 0x1A}, {27, 0x01}}, {}, "pww",
     {"\x1b", "\x1b", "\x1b"}, {}},
    {"CtrlCIsCharThree", true, {{3, 0x2E}, {3, 0x2E}}, {}, "pw", {"\x03", "\x03"}, {}},
    {"CtrlTwoIsNulKey", true, {{0, 0x03}}, {}, "p", {bytes({0, 0x03})}, {}},
    {"IgnoredScansUsedUp", true, {{0, 0x01}, {0, 0x4C}, {0, 0x8D}, {0, 0xFC}}, {{'z', 0x2C}},
     "ppw", {"", "", "z"}, {}},
    {"TwoKeysTypedAtOnce", true, {{'a', 0x1E}, {'b', 0x30}}, {}, "pw", {"a", "b"}, {}},
};

class Keys : public testing::TestWithParam<Case> {};

// The keys typed ahead and typed during the waits reach the program as each case expects.
TEST_P(Keys, Run) {
  const Case& c = GetParam();
  kbtest::reset_machine(c.enhanced);
  fake::Config config;
  config.keys = c.keys;
  config.later_keys = c.later_keys;
  const kbtest::Outcome outcome = kbtest::run_script(config, c.script);
  // Also shows that no wait ran out of scripted keys, which would leave -1.
  EXPECT_EQ(outcome.status, 0);
  const auto& expected = kbtest::build == Build::zandry && c.zandry ? *c.zandry : c.kolvex;
  EXPECT_EQ(outcome.results, expected);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores. The empty prefix leaves the suite named just Keys.
INSTANTIATE_TEST_SUITE_P(, Keys, testing::ValuesIn(script_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Redirected standard input: every byte unchanged, one per call of either operation, and the call
// after the last byte ends the program as a normal end does.
struct RedirectedCase {
  const char* name;
  host::HandleKind kind;
  // The read after the last byte fails instead of reporting the end; the expected outcome is the
  // same.
  bool fails_at_end;
  friend void PrintTo(const RedirectedCase& c, std::ostream* os) { *os << c.name; }
};

class Stdin : public testing::TestWithParam<RedirectedCase> {};

TEST_P(Stdin, OneByOne) {
  kbtest::reset_machine(true);
  fake::Config config;
  config.stdin_kind = GetParam().kind;
  // Includes codes that the keyboard path would treat specially, such as 0, 0xFD and 0xE0, and a
  // carriage return and line feed that must arrive as two results.
  config.stdin_bytes = bytes({0x00, 0x0D, 0x0A, 0xFE, 0x1B, 'a', 0xFD, 0xE0});
  config.stdin_fails_at_end = GetParam().fails_at_end;
  config.keys = {{'k', 0x25}};  // the keyboard is not read
  // Ten operations for eight bytes: the ninth, a wait, finds the input used up and ends the
  // program, so the tenth never runs and only eight results are recorded.
  const kbtest::Outcome outcome = kbtest::run_script(config, "ppwpwpppwp");
  EXPECT_EQ(outcome.status, 0);
  const std::vector<std::string> expected = {nul,    "\r", "\n", bytes({0xFE}), "\x1b",
                                             "a",    bytes({0xFD}), bytes({0xE0})};
  EXPECT_EQ(outcome.results, expected);
}

INSTANTIATE_TEST_SUITE_P(
    , Stdin,
    testing::Values(RedirectedCase{"File", host::HandleKind::file, false},
                    RedirectedCase{"Pipe", host::HandleKind::pipe, false},
                    RedirectedCase{"OtherDevice", host::HandleKind::character_device, false},
                    RedirectedCase{"FailingRead", host::HandleKind::file, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Empty redirected input ends the program at the first wait.
TEST(EmptyStdin, EndsAtFirstWait) {
  kbtest::reset_machine(true);
  fake::Config config;
  config.stdin_kind = host::HandleKind::file;
  const kbtest::Outcome outcome = kbtest::run_script(config, "w");
  EXPECT_EQ(outcome.status, 0);
  // The wait never returned to the script; had it returned an empty string, there would be one
  // result here.
  EXPECT_TRUE(outcome.results.empty());
  EXPECT_EQ(fake::row(1), "");  // nothing printed
}

}  // namespace
