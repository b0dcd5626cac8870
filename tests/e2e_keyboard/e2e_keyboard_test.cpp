// Keys typed at a terminal, end to end: each program under a pty with libvterm as the terminal.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e_support/programs.h"
#include "tests/e2e_support/pty_terminal.h"
#include "tests/expected_texts.h"

namespace {

using namespace std::chrono_literals;
using expected_texts::closing_text;
using expected_texts::decision_prompt;
using expected_texts::report_label;

constexpr auto wait_limit = 5s;

// Counts the rows that start with `text`.
int rows_starting(const e2e::PtyTerminal& t, const std::string& text) {
  int count = 0;
  for (int r = 1; r <= t.rows(); ++r) count += t.row_text(r).rfind(text, 0) == 0 ? 1 : 0;
  return count;
}

class E2eKeyboard : public testing::TestWithParam<e2e::Program> {
 protected:
  E2eKeyboard() : t_({}) {}

  void start() {
    t_.spawn({GetParam().path});
    ASSERT_TRUE(t_.wait_for_text(GetParam().banner, wait_limit)) << t_.screen_text();
  }
  // Types bytes, then lets the program see them alone (an Esc must not join the next key).
  void type(const std::string& bytes) {
    t_.send(bytes);
    t_.pump_for(120ms);
  }
  // Pumps until `count` rows start with `text`.
  bool wait_rows(const std::string& text, int count) {
    return t_.pump_until([&] { return rows_starting(t_, text) >= count; }, wait_limit);
  }
  void quit() {
    type("\x1b");
    ASSERT_TRUE(t_.wait_for_text(closing_text, wait_limit)) << t_.screen_text();
    EXPECT_EQ(t_.wait_exit(wait_limit), 0);
  }

  e2e::PtyTerminal t_;
};

TEST_P(E2eKeyboard, EscStartsF1Stops) {
  start();
  type("\x1b");
  ASSERT_TRUE(wait_rows(GetParam().running_line, 1)) << t_.screen_text();
  type("\x1bOP");  // F1
  ASSERT_TRUE(wait_rows(decision_prompt, 1)) << t_.screen_text();
  EXPECT_EQ(rows_starting(t_, report_label), 1);
  quit();
}

TEST_P(E2eKeyboard, CtrlCNeverEnds) {
  start();
  type("\x03");
  ASSERT_TRUE(wait_rows(GetParam().running_line, 1)) << t_.screen_text();
  type("\x03");
  ASSERT_TRUE(wait_rows(decision_prompt, 1)) << t_.screen_text();
  type("\x03");
  ASSERT_TRUE(wait_rows(GetParam().running_line, 2)) << t_.screen_text();
  type("s");
  ASSERT_TRUE(wait_rows(decision_prompt, 2)) << t_.screen_text();
  quit();
}

TEST_P(E2eKeyboard, ArrowRestarts) {
  start();
  type("g");
  ASSERT_TRUE(wait_rows(GetParam().running_line, 1)) << t_.screen_text();
  type("\x1b[B");  // Down stops the run
  ASSERT_TRUE(wait_rows(decision_prompt, 1)) << t_.screen_text();
  type("\x1b[A");  // Up restarts
  ASSERT_TRUE(wait_rows(GetParam().running_line, 2)) << t_.screen_text();
  type("\x1b[1;5D");  // Ctrl-Left stops the second run
  ASSERT_TRUE(wait_rows(decision_prompt, 2)) << t_.screen_text();
  quit();
}

// The first key stops the run; the second, already waiting, answers the decision prompt at once.
TEST_P(E2eKeyboard, TwoKeysAtOnce) {
  start();
  type("g");
  ASSERT_TRUE(wait_rows(GetParam().running_line, 1)) << t_.screen_text();
  type("ab");
  ASSERT_TRUE(wait_rows(GetParam().running_line, 2)) << t_.screen_text();
  EXPECT_EQ(rows_starting(t_, decision_prompt), 1);
  type("c");
  ASSERT_TRUE(wait_rows(decision_prompt, 2)) << t_.screen_text();
  quit();
}

// A key typed before the program has read the terminal's answers to its start-up queries is kept
// and starts the run at the banner.
TEST_P(E2eKeyboard, EarlyKeyIsKept) {
  t_.send("x");
  t_.spawn({GetParam().path});
  ASSERT_TRUE(wait_rows(GetParam().running_line, 1)) << t_.screen_text();
  t_.pump_for(1000ms);  // let the run's clock advance: a run stopped at once divides by zero
  type("s");
  ASSERT_TRUE(wait_rows(decision_prompt, 1)) << t_.screen_text();
  quit();
}

INSTANTIATE_TEST_SUITE_P(, E2eKeyboard, testing::ValuesIn(e2e::programs), e2e::ProgramName());

}  // namespace
