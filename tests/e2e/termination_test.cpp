// Both programs under a pseudo-terminal with libvterm: every way out leaves termios, the cursor and
// the scroll region as the shell had them, and a stopped run gets its terminal back on continuing.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/e2e/support/program_states.h"
#include "tests/e2e/support/programs.h"
#include "tests/e2e/support/pty_terminal.h"
#include "tests/e2e/support/screen_assertions.h"
#include "tests/expected_texts.h"

namespace {

using namespace std::chrono_literals;
using expected_texts::decision_prompt;
using expected_texts::exit_prompt;
using expected_texts::report_label;

constexpr auto wait_limit = 10s;

class E2eTermination : public testing::TestWithParam<e2e::Program> {
 protected:
  E2eTermination() : terminal_({}) {
    terminal_.prefill("earlier output\r\n$ ");
    before_ = terminal_.slave_termios();
  }

  // Starts the program and a run: the banner's key, then the "Running" line.
  void start_run() {
    terminal_.spawn(GetParam().command);
    ASSERT_TRUE(terminal_.wait_for_text(GetParam().banner, wait_limit)) << terminal_.screen_text();
    terminal_.send("a");
    ASSERT_TRUE(terminal_.wait_for_text(GetParam().running_line, wait_limit))
        << terminal_.screen_text();
  }

  // The first row from `from` on that shows `text`, 0 for none.
  int row_with(const std::string& text, int from = 1) const {
    for (int r = from; r <= terminal_.rows(); ++r) {
      if (terminal_.row_text(r).find(text) != std::string::npos) return r;
    }
    return 0;
  }

  // Whether the terminal is as the shell had it: termios, the margins, the cursor shown.
  bool terminal_as_found() const {
    return e2e::same_termios(before_, terminal_.slave_termios()) && terminal_.cursor_visible() &&
           terminal_.scroll_region() == e2e::ScrollRegion{1, terminal_.rows()};
  }

  // The terminal as the shell had it: termios, the margins, the cursor shown.
  void expect_terminal_as_found() {
    const termios after = terminal_.slave_termios();
    EXPECT_TRUE(e2e::same_termios(before_, after)) << e2e::termios_diff(before_, after);
    EXPECT_TRUE(terminal_.cursor_visible());
    EXPECT_EQ(terminal_.scroll_region(), (e2e::ScrollRegion{1, terminal_.rows()}));
    EXPECT_TRUE(terminal_.full_screen_scrolls());
  }

  e2e::PtyTerminal terminal_;
  termios before_{};
};

TEST_P(E2eTermination, DivisionByZero) {
  terminal_.spawn(GetParam().command);
  ASSERT_TRUE(terminal_.wait_for_text(GetParam().banner, wait_limit)) << terminal_.screen_text();
  ASSERT_TRUE(e2e::send_instant_stop(terminal_, GetParam()));
  ASSERT_TRUE(terminal_.wait_for_text(exit_prompt, wait_limit)) << terminal_.screen_text();
  const int error_row = row_with("Division by zero");
  ASSERT_GT(error_row, 1);
  EXPECT_TRUE(e2e::row_starts_with(terminal_, error_row - 1, report_label + ' '));
  EXPECT_TRUE(e2e::row_starts_with(
      terminal_, error_row,
      std::string("Division by zero in module ") + GetParam().module_name + " at address "));
  EXPECT_TRUE(e2e::row_is(terminal_, error_row + 1, ""));
  EXPECT_TRUE(e2e::row_is(terminal_, error_row + 2, exit_prompt));
  // Past the pause, which discards keys typed during it, into the wait for the key.
  ASSERT_TRUE(terminal_.wait_key_wait(wait_limit)) << terminal_.screen_text();
  terminal_.send("k");
  ASSERT_EQ(terminal_.wait_exit(wait_limit), 0) << terminal_.screen_text();
  EXPECT_EQ(row_with(decision_prompt, error_row), 0);  // the exit prompt's key ended it
  EXPECT_EQ(terminal_.cursor(), (std::pair{error_row + 3, 1}));
  expect_terminal_as_found();
}

TEST_P(E2eTermination, EndingSignals) {
  for (int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    e2e::PtyTerminal terminal({});
    terminal.prefill("$ ");
    const termios before = terminal.slave_termios();
    terminal.spawn(GetParam().command);
    ASSERT_TRUE(terminal.wait_for_text(GetParam().banner, wait_limit)) << terminal.screen_text();
    terminal.send("a");
    ASSERT_TRUE(terminal.wait_for_text(GetParam().running_line, wait_limit))
        << terminal.screen_text();
    ASSERT_TRUE(terminal.pump_until(
        [&] { return terminal.input_read() && terminal.is_running(); }, wait_limit))
        << "no run";
    terminal.kill(signal_number);
    EXPECT_EQ(terminal.wait_exit(wait_limit), 128 + signal_number);
    const termios after = terminal.slave_termios();
    EXPECT_TRUE(e2e::same_termios(before, after)) << e2e::termios_diff(before, after);
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_EQ(terminal.scroll_region(), (e2e::ScrollRegion{1, terminal.rows()}));
    EXPECT_TRUE(
        e2e::row_contains(terminal, 2, GetParam().running_line));  // nothing written is lost
  }
}

TEST_P(E2eTermination, StopContinue) {
  start_run();
  terminal_.pump_for(100ms);  // the clock must advance, or the run's rate divides by zero
  const termios running = terminal_.slave_termios();
  const e2e::ScrollRegion running_region = terminal_.scroll_region();
  ASSERT_FALSE(terminal_.cursor_visible());
  ASSERT_FALSE(e2e::same_termios(before_, running));

  terminal_.kill(SIGTSTP);
  ASSERT_TRUE(terminal_.pump_until([&] { return terminal_.is_stopped(); }, wait_limit));
  terminal_.pump_until([&] { return terminal_as_found(); }, wait_limit);
  {
    SCOPED_TRACE("stopped");
    const termios stopped = terminal_.slave_termios();
    EXPECT_TRUE(e2e::same_termios(before_, stopped)) << e2e::termios_diff(before_, stopped);
    EXPECT_TRUE(terminal_.cursor_visible());
    EXPECT_EQ(terminal_.scroll_region(), (e2e::ScrollRegion{1, terminal_.rows()}));
  }

  terminal_.kill(SIGCONT);
  ASSERT_TRUE(terminal_.pump_until([&] { return !terminal_.cursor_visible(); }, wait_limit));
  EXPECT_TRUE(e2e::same_termios(running, terminal_.slave_termios()));
  EXPECT_EQ(terminal_.scroll_region(), running_region);

  // A stop the program cannot see: on continuing it takes raw mode and its screen again.
  terminal_.kill(SIGSTOP);
  ASSERT_TRUE(terminal_.pump_until([&] { return terminal_.is_stopped(); }, wait_limit));
  terminal_.kill(SIGCONT);
  ASSERT_TRUE(terminal_.pump_until([&] { return !terminal_.is_stopped(); }, wait_limit));
  terminal_.pump_until(
      [&] {
        return e2e::same_termios(running, terminal_.slave_termios()) &&
               !terminal_.cursor_visible() && terminal_.scroll_region() == running_region;
      },
      wait_limit);
  EXPECT_TRUE(e2e::same_termios(running, terminal_.slave_termios()));
  EXPECT_FALSE(terminal_.cursor_visible());
  EXPECT_EQ(terminal_.scroll_region(), running_region);

  // The run goes on and ends as usual.
  terminal_.send("s");
  ASSERT_TRUE(terminal_.wait_for_text(decision_prompt, wait_limit)) << terminal_.screen_text();
  terminal_.send("\x1b");
  ASSERT_EQ(terminal_.wait_exit(wait_limit), 0) << terminal_.screen_text();
  expect_terminal_as_found();
}

// SIGTTIN and SIGTTOU stop the program as SIGTSTP does: the terminal as found while it is stopped,
// raw mode and the screen back when it continues.
TEST_P(E2eTermination, TtyStopSignals) {
  start_run();
  terminal_.pump_for(100ms);  // the clock must advance, or the run's rate divides by zero
  const termios running = terminal_.slave_termios();
  for (int signal_number : {SIGTTIN, SIGTTOU}) {
    SCOPED_TRACE(signal_number);
    terminal_.kill(signal_number);
    ASSERT_TRUE(terminal_.pump_until([&] { return terminal_.is_stopped(); }, wait_limit));
    terminal_.pump_until([&] { return terminal_as_found(); }, wait_limit);
    const termios stopped = terminal_.slave_termios();
    EXPECT_TRUE(e2e::same_termios(before_, stopped)) << e2e::termios_diff(before_, stopped);
    EXPECT_TRUE(terminal_.cursor_visible());
    terminal_.kill(SIGCONT);
    ASSERT_TRUE(terminal_.pump_until([&] { return !terminal_.cursor_visible(); }, wait_limit));
    EXPECT_TRUE(e2e::same_termios(running, terminal_.slave_termios()));
  }
  terminal_.send("s");
  ASSERT_TRUE(terminal_.wait_for_text(decision_prompt, wait_limit)) << terminal_.screen_text();
  terminal_.send("\x1b");
  ASSERT_EQ(terminal_.wait_exit(wait_limit), 0) << terminal_.screen_text();
  expect_terminal_as_found();
}

INSTANTIATE_TEST_SUITE_P(, E2eTermination, testing::ValuesIn(e2e::programs), e2e::ProgramName());

}  // namespace
