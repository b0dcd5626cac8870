#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "tests/e2e_support/pty_terminal.h"

namespace {

using namespace std::chrono_literals;

struct Program {
  const char* path;
  const char* banner;
  const char* running_line;
};

const Program kPrograms[] = {
    {KOLVEX_PATH, "Kolvex (real mode)     Press any key to start...",
     "Running                Press any key to stop and read results..."},
    {ZANDRY_PATH, "Zandry (protected mode)   Press any key to start...",
     "Running                   Press any key to stop and read results..."},
};

void PrintTo(const Program& program, std::ostream* out) { *out << program.path; }

const char kPrompt[] = "Press <Esc> to quit-any other key to restart (Counts,time reset to 0)";

class Session : public ::testing::TestWithParam<Program> {};

// Started mid-screen: the program writes inline from the shell's cursor, runs, reports, quits on
// Esc and leaves the terminal as it found it.
TEST_P(Session, RunsInlineAndLeavesTheTerminalAsFound) {
  const Program& program = GetParam();
  e2e::PtyTerminal terminal({});
  terminal.prefill("line one\r\nline two\r\n$ run\r\n");
  const termios before = terminal.slave_termios();
  terminal.spawn({program.path});

  ASSERT_TRUE(terminal.wait_for_text(program.banner, 5s)) << terminal.screen_text();
  EXPECT_EQ(terminal.row_text(4), program.banner);
  EXPECT_EQ(terminal.row_text(1), "line one");
  EXPECT_EQ(terminal.row_text(3), "$ run");
  EXPECT_FALSE(terminal.cursor_visible());

  terminal.send("a");
  ASSERT_TRUE(terminal.wait_for_text("Running", 5s)) << terminal.screen_text();
  terminal.pump_for(1200ms);
  terminal.send("x");
  ASSERT_TRUE(terminal.wait_for_text(kPrompt, 5s)) << terminal.screen_text();
  EXPECT_EQ(terminal.row_text(5), program.running_line);
  EXPECT_EQ(terminal.row_text(6), "");
  const std::regex report(
      R"(Counts,Seconds,Counts/Sec:  (\d{1,7}|\d(\.\d+)?E\+\d\d)  \d*\.?\d+  \d*\.?\d+(E[+-]\d\d)?)");
  EXPECT_TRUE(std::regex_match(terminal.row_text(7), report)) << terminal.row_text(7);
  EXPECT_EQ(terminal.row_text(7, e2e::Trim::none).substr(0, 28), "Counts,Seconds,Counts/Sec:  ");

  terminal.send("\x1b");
  const std::optional<int> status = terminal.wait_exit(5s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(terminal.row_text(11), "Program terminated");
  EXPECT_EQ(terminal.cursor(), std::make_pair(12, 1));
  EXPECT_TRUE(terminal.cursor_visible());
  EXPECT_TRUE(e2e::same_termios(before, terminal.slave_termios()))
      << e2e::termios_diff(before, terminal.slave_termios());
  EXPECT_EQ(terminal.scroll_region(), (e2e::ScrollRegion{1, 25}));
}

// A second run starts on any key at the decision prompt.
TEST_P(Session, AnyOtherKeyRestarts) {
  const Program& program = GetParam();
  e2e::PtyTerminal terminal({});
  terminal.spawn({program.path});
  ASSERT_TRUE(terminal.wait_for_text(program.banner, 5s));
  terminal.send("a");
  ASSERT_TRUE(terminal.wait_for_text("Running", 5s));
  terminal.pump_for(300ms);
  terminal.send("b");
  ASSERT_TRUE(terminal.wait_for_text(kPrompt, 5s));
  terminal.send("c");
  ASSERT_TRUE(terminal.pump_until(
      [&] { return terminal.row_text(7) == program.running_line; }, 5s))
      << terminal.screen_text();
  terminal.pump_for(300ms);
  terminal.send("d");
  ASSERT_TRUE(terminal.pump_until([&] { return terminal.row_text(11) == kPrompt; }, 5s))
      << terminal.screen_text();
  terminal.send("\x1b");
  EXPECT_EQ(terminal.wait_exit(5s), 0);
}

// From a script in a terminal, with both standard handles redirected: one byte of input starts one
// run, its end ends the program quietly, and the terminal is neither written nor switched to raw mode.
TEST_P(Session, RedirectedBothWaysLeavesTheTerminalAlone) {
  const Program& program = GetParam();
  const std::string base = ::testing::TempDir() + "/e2e_session_" + std::string(program.banner, 6);
  const std::string input = base + "_input";
  const std::string output = base + "_output";
  {
    std::FILE* f = std::fopen(input.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("s", f);
    std::fclose(f);
  }
  e2e::PtyTerminal terminal({});
  const termios before = terminal.slave_termios();
  e2e::PtyTerminal::SpawnOptions options;
  options.stdin_from.path = input;
  options.stdout_to.path = output;
  terminal.spawn({program.path}, options);
  EXPECT_EQ(terminal.wait_exit(5s), 0);
  EXPECT_EQ(terminal.raw_output(), "");
  EXPECT_TRUE(e2e::same_termios(before, terminal.slave_termios()));
  std::FILE* f = std::fopen(output.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string written;
  for (int c; (c = std::fgetc(f)) != EOF;) written += static_cast<char>(c);
  std::fclose(f);
  EXPECT_EQ(written, std::string(program.banner) + "\r\n" + program.running_line + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, Session, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) {
                           return std::string(info.param.banner).substr(0, 6);
                         });

}  // namespace
