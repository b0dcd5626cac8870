// Keys typed at a terminal, end to end: each program under a pty with libvterm as the terminal.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/support/programs.h"
#include "tests/e2e/support/pty_terminal.h"
#include "tests/e2e/support/screen_assertions.h"
#include "tests/expected_texts.h"

namespace {

using namespace std::chrono_literals;
using expected_texts::closing_text;
using expected_texts::decision_prompt;
using expected_texts::report_label;

constexpr auto wait_limit = 5s;
// Long enough for a key the program drops during a run to have shown any effect it had (a run
// never waits, so nothing else tells that the key has been dealt with).
constexpr auto settle = 300ms;
// The decoder's wait for what follows a lone ESC, with a margin.
constexpr auto lone_esc_wait = 120ms;
// Long enough for a run's clock to advance.
constexpr auto clock_advance = 120ms;

// Counts the rows that start with `text`.
int rows_starting(const e2e::PtyTerminal& t, const std::string& text) {
  int count = 0;
  for (int r = 1; r <= t.rows(); ++r) count += t.row_text(r).rfind(text, 0) == 0 ? 1 : 0;
  return count;
}

// One program under its terminal, and the steps the tests take with it.
class Session {
 public:
  explicit Session(const e2e::Program& program, e2e::PtyTerminal::Options options = {})
      : t(std::move(options)), program_(program) {}

  void start() {
    t.spawn(program_.command);
    ASSERT_TRUE(t.wait_for_text(program_.banner, wait_limit)) << t.screen_text();
  }
  // Types bytes and waits until the program has read them, so that it sees them alone; after an
  // ESC also for the decoder's wait, so that it cannot join the next key.
  void type(const std::string& bytes) {
    t.send(bytes);
    EXPECT_TRUE(t.wait_input_read(wait_limit))
        << "the program did not read " << bytes.size() << " typed bytes:\n"
        << t.screen_text();
    // The lone-Esc wait itself: no sign shows when the decoder has given up waiting.
    if (!bytes.empty() && bytes.back() == '\x1b') t.pump_for(lone_esc_wait);
  }
  // At a prompt: waits until the program has dealt with every key typed and waits for the next
  // one, so that whatever the keys did is on the screen.
  void settle_at_prompt() {
    EXPECT_TRUE(t.wait_key_wait(wait_limit)) << "no key wait at the prompt:\n" << t.screen_text();
  }
  // Pumps until `count` rows start with `text`.
  bool wait_rows(const std::string& text, int count) {
    return t.pump_until([&] { return rows_starting(t, text) >= count; }, wait_limit);
  }
  // Pumps until `count` runs have started, then long enough for the last run's clock to advance:
  // a run stopped at once divides by zero.
  bool runs_reach(int count) {
    if (!wait_rows(program_.running_line, count)) return false;
    t.pump_for(clock_advance);  // the clock must advance
    return true;
  }
  bool prompts_reach(int count) { return wait_rows(decision_prompt, count); }
  int runs() const { return rows_starting(t, program_.running_line); }
  int prompts() const { return rows_starting(t, decision_prompt); }
  // At the decision prompt: Esc ends the program, which leaves with status 0.
  void quit(const std::string& esc = "\x1b") {
    type(esc);
    ASSERT_TRUE(t.wait_for_text(closing_text, wait_limit)) << t.screen_text();
    EXPECT_EQ(t.wait_exit(wait_limit), 0);
  }

  e2e::PtyTerminal t;

 private:
  const e2e::Program& program_;
};

class E2eKeyboard : public testing::TestWithParam<e2e::Program> {
 protected:
  E2eKeyboard() : s_(GetParam()) {}

  void start() { s_.start(); }
  void type(const std::string& bytes) { s_.type(bytes); }
  bool wait_rows(const std::string& text, int count) { return s_.wait_rows(text, count); }
  bool runs_reach(int count) { return s_.runs_reach(count); }
  void quit() { s_.quit(); }

  Session s_;
  e2e::PtyTerminal& t_ = s_.t;
};

TEST_P(E2eKeyboard, EscStartsF1Stops) {
  start();
  type("\x1b");
  ASSERT_TRUE(runs_reach(1)) << t_.screen_text();
  type("\x1bOP");  // F1
  ASSERT_TRUE(wait_rows(decision_prompt, 1)) << t_.screen_text();
  EXPECT_EQ(rows_starting(t_, report_label), 1);
  quit();
}

TEST_P(E2eKeyboard, CtrlCNeverEnds) {
  start();
  type("\x03");
  ASSERT_TRUE(runs_reach(1)) << t_.screen_text();
  type("\x03");
  ASSERT_TRUE(wait_rows(decision_prompt, 1)) << t_.screen_text();
  type("\x03");
  ASSERT_TRUE(runs_reach(2)) << t_.screen_text();
  type("s");
  ASSERT_TRUE(wait_rows(decision_prompt, 2)) << t_.screen_text();
  quit();
}

TEST_P(E2eKeyboard, ArrowRestarts) {
  start();
  type("g");
  ASSERT_TRUE(runs_reach(1)) << t_.screen_text();
  type("\x1b[B");  // Down stops the run
  ASSERT_TRUE(wait_rows(decision_prompt, 1)) << t_.screen_text();
  type("\x1b[A");  // Up restarts
  ASSERT_TRUE(runs_reach(2)) << t_.screen_text();
  type("\x1b[1;5D");  // Ctrl-Left stops the second run
  ASSERT_TRUE(wait_rows(decision_prompt, 2)) << t_.screen_text();
  quit();
}

// The first key stops the run; the second, already waiting, answers the decision prompt at once.
TEST_P(E2eKeyboard, TwoKeysAtOnce) {
  start();
  type("g");
  ASSERT_TRUE(runs_reach(1)) << t_.screen_text();
  type("ab");
  ASSERT_TRUE(runs_reach(2)) << t_.screen_text();
  EXPECT_EQ(rows_starting(t_, decision_prompt), 1);
  type("c");
  ASSERT_TRUE(wait_rows(decision_prompt, 2)) << t_.screen_text();
  quit();
}

// A key typed before the program has read the terminal's answers to its start-up queries is kept
// and starts the run at the banner.
TEST_P(E2eKeyboard, EarlyKeyIsKept) {
  t_.send("x");
  t_.spawn(GetParam().command);
  ASSERT_TRUE(runs_reach(1)) << t_.screen_text();
  type("s");
  ASSERT_TRUE(wait_rows(decision_prompt, 1)) << t_.screen_text();
  quit();
}

// Each key is one keystroke, whatever bytes carry it: it stops the run, and the prompt then waits
// for the next key, which restarts the run or, being Esc, quits.
TEST_P(E2eKeyboard, OneKeyStops) {
  struct Case {
    const char* name;
    std::string start;
    std::string stop;
    std::string answer;
    bool quits;
  };
  const Case cases[] = {
      {"Enter, then Ctrl-J after a pause", "g", "\r", "\n", false},
      {"CR LF in one write is one Enter", "g", "\r\n", "\x1b", true},
      {"a lone Esc", "g", "\x1b", "\x1b", true},
      {"ESC TAB is Shift-Tab, no character", "g", "\x1b\t", "\x1b\t", false},
      {"U+263A is code page 437's 01h", "\u263a", "\u263a", "\u2190", true},  // U+2190 is 27
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(GetParam());
    ASSERT_NO_FATAL_FAILURE(s.start());
    s.type(c.start);
    ASSERT_TRUE(s.runs_reach(1)) << s.t.screen_text();
    s.type(c.stop);
    ASSERT_TRUE(s.prompts_reach(1)) << s.t.screen_text();
    s.settle_at_prompt();
    ASSERT_EQ(s.runs(), 1) << s.t.screen_text();
    if (c.quits) {
      s.quit(c.answer);
      continue;
    }
    s.type(c.answer);
    ASSERT_TRUE(s.runs_reach(2)) << s.t.screen_text();
    s.type("s");
    ASSERT_TRUE(s.prompts_reach(2)) << s.t.screen_text();
    s.quit();
  }
}

// Keys for which the PC's enhanced keyboard (both programs' machines have one) gives no character
// and no recognised scan code are dropped: they neither stop a run nor answer the prompt.
TEST_P(E2eKeyboard, IgnoredKeys) {
  const char* const ignored[] = {
      "\x1b\x1b",  // Alt-Esc, in one write
      "\x1b\r",    // Alt-Enter
      "\x1bO5m",   // Ctrl with the keypad's minus, application keypad
      "\x1bO5x",   // Ctrl with the keypad's 8
  };
  start();
  type("g");
  ASSERT_TRUE(s_.runs_reach(1)) << t_.screen_text();
  for (const char* key : ignored) type(key);
  t_.pump_for(settle);  // keys dropped during a run leave no sign to wait for
  ASSERT_EQ(s_.prompts(), 0) << t_.screen_text();
  type("s");
  ASSERT_TRUE(s_.prompts_reach(1)) << t_.screen_text();
  for (const char* key : ignored) type(key);
  s_.settle_at_prompt();
  ASSERT_EQ(s_.runs(), 1) << t_.screen_text();
  EXPECT_FALSE(t_.wait_exit(0ms).has_value());
  quit();
}

// An Esc typed before the terminal has answered the start-up queries is the Esc key, whether it
// reaches the program apart from the answers or in the same read; the answers still count (the
// banner goes where the cursor report put the cursor, not to the bottom row assumed without one).
TEST_P(E2eKeyboard, EscBeforeAnswers) {
  for (const bool apart : {true, false}) {
    SCOPED_TRACE(apart ? "apart" : "with the answers");
    e2e::PtyTerminal::Options options;
    options.hold_answers = true;
    Session s(GetParam(), options);
    s.t.prefill("$ earlier\r\n$ ");
    s.t.spawn(GetParam().command);
    ASSERT_TRUE(s.t.pump_until([&] { return s.t.raw_output().find("\x1b[c") != std::string::npos; },
                               wait_limit));
    if (apart) {
      s.type("\x1b");
      s.t.release_answers();
    } else {
      s.t.release_answers("\x1b");
    }
    ASSERT_TRUE(s.runs_reach(1)) << s.t.screen_text();
    EXPECT_TRUE(e2e::row_is(s.t, 2, "$ " + GetParam().banner));
    s.type("s");
    ASSERT_TRUE(s.prompts_reach(1)) << s.t.screen_text();
    s.quit();
  }
}

// A terminal or link that answers none of the start-up queries: the program starts on the bottom
// row, wherever the shell's cursor was (row 2), and the banner's line ends scroll it up from
// there; the answers that come late are no keys.
TEST_P(E2eKeyboard, NoAnswers) {
  e2e::PtyTerminal::Options options;
  options.hold_answers = true;
  Session s(GetParam(), options);
  s.t.prefill("$ earlier\r\n$ ");
  s.t.spawn(GetParam().command);
  ASSERT_TRUE(s.t.wait_for_text(GetParam().banner, wait_limit)) << s.t.screen_text();
  // On a row of its own, the first column, with nothing below it but its line ends.
  int banner_row = 0;
  for (int r = 1; r <= s.t.rows(); ++r) {
    if (s.t.row_text(r).find(GetParam().banner) != std::string::npos) banner_row = r;
  }
  ASSERT_GT(banner_row, 2) << s.t.screen_text();
  EXPECT_EQ(s.t.row_text(banner_row), GetParam().banner);
  for (int r = banner_row + 1; r <= s.t.rows(); ++r) EXPECT_EQ(s.t.row_text(r), "") << r;
  s.type("g");
  ASSERT_TRUE(s.runs_reach(1)) << s.t.screen_text();
  s.t.release_answers();
  s.t.pump_for(settle);  // answers dropped during a run leave no sign to wait for
  EXPECT_EQ(s.prompts(), 0) << s.t.screen_text();
  s.type("s");
  ASSERT_TRUE(s.prompts_reach(1)) << s.t.screen_text();
  s.quit();
}

// With the kitty keyboard protocol: releases and Alt-Esc do nothing, Esc quits, a raw ESC is
// still Esc after the lone-Esc wait, and the mode pushed at start-up is popped at exit.
TEST_P(E2eKeyboard, KittyProtocol) {
  e2e::PtyTerminal::Options options;
  options.kitty_keyboard = true;
  Session s(GetParam(), options);
  ASSERT_NO_FATAL_FAILURE(s.start());
  EXPECT_EQ(s.t.keyboard_mode_changes(), std::vector<std::string>{"push 1"});
  s.type("g");
  ASSERT_TRUE(s.runs_reach(1)) << s.t.screen_text();
  const char* const ignored[] = {
      "\x1b[27;3u",     // Alt-Esc
      "\x1b[97;1:3u",   // the release of a
      "\x1b[27;1:3u",   // the release of Esc
      "\x1b[57412;5u",  // Ctrl with the keypad's minus
  };
  for (const char* key : ignored) s.type(key);
  s.t.pump_for(settle);  // keys dropped during a run leave no sign to wait for
  ASSERT_EQ(s.prompts(), 0) << s.t.screen_text();
  s.type("\x1b");
  ASSERT_TRUE(s.prompts_reach(1)) << s.t.screen_text();
  for (const char* key : ignored) s.type(key);
  s.settle_at_prompt();
  ASSERT_EQ(s.runs(), 1) << s.t.screen_text();
  s.quit("\x1b[27u");
  EXPECT_EQ(s.t.keyboard_mode_changes(), (std::vector<std::string>{"push 1", "pop 1"}));
}

INSTANTIATE_TEST_SUITE_P(, E2eKeyboard, testing::ValuesIn(e2e::programs), e2e::ProgramName());

}  // namespace
