// Both programs end to end under a pseudo-terminal: a whole session written inline, a restart from
// the decision prompt, and a run with both standard handles redirected.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "tests/e2e/support/programs.h"
#include "tests/e2e/support/pty_terminal.h"
#include "tests/e2e/support/screen_assertions.h"
#include "tests/expected_texts.h"

namespace {

using namespace std::chrono_literals;
using e2e::Program;
using expected_texts::closing_text;
using expected_texts::decision_prompt;
using expected_texts::report_label;

class E2eSession : public ::testing::TestWithParam<Program> {};

// Started mid-screen: the program writes inline from the shell's cursor, runs, reports, quits on
// Esc and leaves the terminal as it found it.
TEST_P(E2eSession, RunsInline) {
  const Program& program = GetParam();
  e2e::PtyTerminal terminal({});
  terminal.prefill("line one\r\nline two\r\n$ run\r\n");
  const termios before = terminal.slave_termios();
  terminal.spawn(program.command);

  ASSERT_TRUE(terminal.wait_for_text(program.banner, 5s)) << terminal.screen_text();
  EXPECT_TRUE(e2e::row_is(terminal, 4, program.banner));
  EXPECT_TRUE(e2e::row_is(terminal, 1, "line one"));
  EXPECT_TRUE(e2e::row_is(terminal, 3, "$ run"));
  EXPECT_FALSE(terminal.cursor_visible());

  terminal.send("a");
  ASSERT_TRUE(terminal.wait_for_text(program.running_line, 5s)) << terminal.screen_text();
  terminal.pump_for(150ms);  // the clock must advance, or the run's rate divides by zero
  terminal.send("x");
  ASSERT_TRUE(terminal.wait_for_text(decision_prompt, 5s)) << terminal.screen_text();
  EXPECT_TRUE(e2e::row_is(terminal, 5, program.running_line));
  EXPECT_TRUE(e2e::row_is(terminal, 6, ""));
  const std::string report =
      report_label + R"( (\d{1,7}|\d(\.\d+)?E\+\d\d)  \d*\.?\d+  \d*\.?\d+(E[+-]\d\d)?)";
  EXPECT_TRUE(e2e::row_matches(terminal, 7, report));
  EXPECT_TRUE(e2e::row_starts_with(terminal, 7, report_label + ' ', e2e::Trim::none));

  terminal.send("\x1b");
  const std::optional<int> status = terminal.wait_exit(5s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(e2e::row_is(terminal, 11, closing_text));
  EXPECT_EQ(terminal.cursor(), std::make_pair(12, 1));
  EXPECT_TRUE(terminal.cursor_visible());
  EXPECT_TRUE(e2e::same_termios(before, terminal.slave_termios()))
      << e2e::termios_diff(before, terminal.slave_termios());
  EXPECT_EQ(terminal.scroll_region(), (e2e::ScrollRegion{1, 25}));
}

// A second run starts on any key at the decision prompt.
TEST_P(E2eSession, AnyKeyRestarts) {
  const Program& program = GetParam();
  e2e::PtyTerminal terminal({});
  terminal.spawn(program.command);
  ASSERT_TRUE(terminal.wait_for_text(program.banner, 5s));
  terminal.send("a");
  ASSERT_TRUE(terminal.wait_for_text(program.running_line, 5s));
  terminal.pump_for(150ms);  // the clock must advance, or the run's rate divides by zero
  terminal.send("b");
  ASSERT_TRUE(terminal.wait_for_text(decision_prompt, 5s));
  terminal.send("c");
  ASSERT_TRUE(terminal.pump_until([&] { return terminal.row_text(7) == program.running_line; }, 5s))
      << terminal.screen_text();
  terminal.pump_for(150ms);  // the clock must advance, or the run's rate divides by zero
  terminal.send("d");
  ASSERT_TRUE(terminal.pump_until([&] { return terminal.row_text(11) == decision_prompt; }, 5s))
      << terminal.screen_text();
  terminal.send("\x1b");
  EXPECT_EQ(terminal.wait_exit(5s), 0);
}

// From a script in a terminal, with both standard handles redirected: one byte of input starts one
// run, its end ends the program quietly, and the terminal is neither written nor switched to raw
// mode.
TEST_P(E2eSession, RedirectedBothWays) {
  const Program& program = GetParam();
  const std::string base = ::testing::TempDir() + "/e2e_session_" + program.name;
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
  terminal.spawn(program.command, options);
  EXPECT_EQ(terminal.wait_exit(5s), 0);
  EXPECT_EQ(terminal.raw_output(), "");
  EXPECT_TRUE(e2e::same_termios(before, terminal.slave_termios()));
  std::FILE* f = std::fopen(output.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string written;
  for (int c; (c = std::fgetc(f)) != EOF;) written += static_cast<char>(c);
  std::fclose(f);
  EXPECT_EQ(written, program.banner + "\r\n" + program.running_line + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(, E2eSession, ::testing::ValuesIn(e2e::programs), e2e::ProgramName());

}  // namespace
