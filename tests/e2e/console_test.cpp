// Both programs in a terminal emulator: output inline where the shell left the cursor, the window
// scrolling above a last row that keeps its text, the hidden cursor shown again on the line after
// the last, the scroll region and the termios given back, and output redirected to a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/support/programs.h"
#include "tests/e2e/support/pty_terminal.h"
#include "tests/e2e/support/screen_assertions.h"
#include "tests/expected_texts.h"

namespace {

using namespace std::chrono_literals;
using e2e::Program;
using e2e::PtyTerminal;
using e2e::ScrollRegion;
using expected_texts::closing_text;
using expected_texts::decision_prompt;
using expected_texts::report_label;

constexpr auto wait_limit = 5s;

class E2eConsole : public ::testing::TestWithParam<Program> {
 protected:
  // One run: a key starts it, another stops it a little later, Esc quits at the prompt.
  static void run_once_and_quit(PtyTerminal& t) {
    t.send("a");
    ASSERT_TRUE(t.wait_for_text(GetParam().running_line, wait_limit)) << t.screen_text();
    t.pump_for(150ms);  // the clock must move on, or the rate divides by zero
    t.send("b");
    ASSERT_TRUE(t.wait_for_text(decision_prompt, wait_limit)) << t.screen_text();
    ASSERT_TRUE(t.wait_key_wait(wait_limit)) << "no key wait at the prompt:\n" << t.screen_text();
    t.send("\x1b");
  }
};

// Lines "l1" to "lN", each ended, as a shell's history.
std::string shell_history(int lines) {
  std::string history;
  for (int i = 1; i <= lines; ++i) {
    history += 'l';
    history += std::to_string(i);
    history += "\r\n";
  }
  return history;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_P(E2eConsole, InlineMidScreen) {
  const Program& p = GetParam();
  PtyTerminal t({});
  t.prefill("line1\r\nline2\r\n$ ");
  const termios before = t.slave_termios();
  t.spawn(p.command);
  ASSERT_TRUE(t.wait_for_text(p.banner, wait_limit)) << t.screen_text();
  EXPECT_TRUE(e2e::row_is(t, 3, "$ " + p.banner));
  EXPECT_FALSE(t.cursor_visible());
  EXPECT_EQ(t.scroll_region(), (ScrollRegion{1, 24}));
  run_once_and_quit(t);
  ASSERT_EQ(t.wait_exit(wait_limit), 0) << t.screen_text();

  EXPECT_TRUE(e2e::row_is(t, 1, "line1"));
  EXPECT_TRUE(e2e::row_is(t, 2, "line2"));
  EXPECT_TRUE(e2e::row_is(t, 4, p.running_line));
  EXPECT_TRUE(e2e::row_is(t, 5, ""));
  EXPECT_TRUE(e2e::row_starts_with(t, 6, report_label));
  EXPECT_TRUE(e2e::row_is(t, 8, decision_prompt));
  EXPECT_TRUE(e2e::row_is(t, 10, closing_text));
  EXPECT_EQ(t.cursor(), (std::pair{11, 1}));
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(t.scroll_region(), (ScrollRegion{1, 25}));
  EXPECT_TRUE(e2e::same_termios(before, t.slave_termios()))
      << e2e::termios_diff(before, t.slave_termios());
  EXPECT_TRUE(t.full_screen_scrolls());
}

// Started from the last row: the window scrolls once, the banner is written on row 24 under the
// command (its line end then scrolls it up one more), and row 25 stays empty to the end.
TEST_P(E2eConsole, StartOnTheLastRow) {
  const Program& p = GetParam();
  PtyTerminal t({});
  const std::string history = shell_history(24);
  t.prefill(history + "$ run\r\n");
  ASSERT_EQ(t.cursor(), (std::pair{25, 1}));
  t.spawn(p.command);
  // The banner is shown before its line end scrolls it: wait for both.
  ASSERT_TRUE(t.pump_until([&] { return t.row_text(23) == p.banner; }, wait_limit))
      << t.screen_text();
  EXPECT_TRUE(e2e::row_is(t, 22, "$ run"));
  EXPECT_TRUE(e2e::row_is(t, 23, p.banner));
  EXPECT_TRUE(e2e::row_is(t, 24, ""));
  EXPECT_TRUE(e2e::row_is(t, 25, ""));
  run_once_and_quit(t);
  ASSERT_EQ(t.wait_exit(wait_limit), 0) << t.screen_text();
  EXPECT_TRUE(e2e::row_is(t, 23, closing_text));
  EXPECT_TRUE(e2e::row_is(t, 24, ""));
  EXPECT_TRUE(e2e::row_is(t, 25, ""));
  EXPECT_TRUE(e2e::row_is(t, 16, p.banner));
  EXPECT_EQ(t.cursor(), (std::pair{24, 1}));
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(t.scroll_region(), (ScrollRegion{1, 25}));
}

// Printing on the window's bottom row scrolls rows 1 to 24 only: the last row keeps its text.
TEST_P(E2eConsole, ScrollKeepsLastRow) {
  const Program& p = GetParam();
  PtyTerminal t({});
  const std::string history = shell_history(24);
  t.prefill(history + "status line\x1b[24;1H");
  t.spawn(p.command);
  ASSERT_TRUE(t.pump_until([&] { return t.row_text(23) == p.banner; }, wait_limit))
      << t.screen_text();
  EXPECT_TRUE(e2e::row_is(t, 22, "l23"));
  run_once_and_quit(t);
  ASSERT_EQ(t.wait_exit(wait_limit), 0) << t.screen_text();
  EXPECT_TRUE(e2e::row_is(t, 25, "status line"));
  EXPECT_TRUE(e2e::row_is(t, 23, closing_text));
  EXPECT_EQ(t.cursor(), (std::pair{24, 1}));
}

// An unsized terminal counts as 80 x 25.
TEST_P(E2eConsole, UnsizedIs80By25) {
  const Program& p = GetParam();
  PtyTerminal::Options options;
  options.no_size = true;
  PtyTerminal t(options);
  t.prefill("$ ");
  t.spawn(p.command);
  ASSERT_TRUE(t.wait_for_text(p.banner, wait_limit)) << t.screen_text();
  EXPECT_EQ(t.scroll_region(), (ScrollRegion{1, 24}));
  run_once_and_quit(t);
  ASSERT_EQ(t.wait_exit(wait_limit), 0) << t.screen_text();
  EXPECT_TRUE(e2e::row_is(t, 8, closing_text));
}

// Output redirected to a file: every line ends in CR LF, and the screen is not touched, not even by
// a resize.
TEST_P(E2eConsole, RedirectedOutput) {
  const Program& p = GetParam();
  const std::string path =
      testing::TempDir() + "e2e_console_" + p.name + "_" + std::to_string(getpid()) + ".txt";
  PtyTerminal t({});
  t.prefill("$ ");
  PtyTerminal::SpawnOptions spawn;
  spawn.stdout_to.path = path;
  t.spawn(p.command, spawn);
  ASSERT_TRUE(t.wait_key_wait(wait_limit)) << "no key wait at the banner";
  t.send("a");
  ASSERT_TRUE(t.pump_until([&] { return t.input_read() && t.is_running(); }, wait_limit))
      << "no run";
  t.resize(20, 60);  // the screen was never the program's: nothing is drawn again
  // Time for a redraw that must not come, and for the run's clock to advance.
  t.pump_for(200ms);
  t.send("b");
  ASSERT_TRUE(t.wait_key_wait(wait_limit)) << "no key wait at the decision prompt";
  t.send("\x1b");
  ASSERT_EQ(t.wait_exit(wait_limit), 0);
  const std::string text = read_file(path);
  ::unlink(path.c_str());
  EXPECT_EQ(text.rfind(p.banner + "\r\n" + p.running_line + "\r\n\r\n" + report_label, 0), 0u)
      << text;
  EXPECT_NE(text.find("\r\n\r\n" + decision_prompt + "\r\n\r\n" + closing_text + "\r\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(e2e::row_is(t, 1, "$"));
  EXPECT_EQ(t.cursor(), (std::pair{1, 3}));
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(t.raw_output().find("\x1b[1;24r"), std::string::npos);
  EXPECT_EQ(t.raw_output().find("\x1b[?25"), std::string::npos);  // the cursor never hidden
  EXPECT_EQ(t.raw_output().find("\x1b[J"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(, E2eConsole, ::testing::ValuesIn(e2e::programs), e2e::ProgramName());

}  // namespace
