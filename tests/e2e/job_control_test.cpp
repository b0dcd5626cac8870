// Both programs under job control in hostile surroundings: a continue or a stop that lands while
// the other is still at work, a terminal that stops reading, a small stack, a small address space,
// a hang-up blocked by the parent. Whatever the order, a stopped program has put the terminal back
// as the shell had it, and a running one has it taken.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/support/program_states.h"
#include "tests/e2e/support/programs.h"
#include "tests/e2e/support/pty_terminal.h"
#include "tests/e2e/support/screen_assertions.h"
#include "tests/expected_texts.h"

namespace {

using namespace std::chrono_literals;
using e2e::ProgramState;
using e2e::PtyTerminal;

constexpr auto wait_limit = 10s;

// The kitty keyboard mode as the shell had it: every push popped.
bool keyboard_mode_as_found(const PtyTerminal& terminal) {
  int depth = 0;
  for (const std::string& change : terminal.keyboard_mode_changes()) {
    depth += change.rfind("push", 0) == 0 ? 1 : -1;
  }
  return depth == 0;
}

std::string keyboard_mode_log(const PtyTerminal& terminal) {
  std::string log;
  for (const std::string& change : terminal.keyboard_mode_changes()) log += change + ", ";
  for (char c : terminal.raw_output()) {
    if (c == 27) log.append("\\e"); else if (c < 32) log.append("^").append(std::to_string(c)); else log.push_back(c);
  }
  return log;
}

// While stopped: termios, cursor, margins and keyboard mode as the shell had them.
bool stopped_as_found(const PtyTerminal& terminal, const termios& before) {
  return e2e::same_termios(before, terminal.slave_termios()) && terminal.cursor_visible() &&
         terminal.scroll_region() == e2e::ScrollRegion{1, terminal.rows()} &&
         keyboard_mode_as_found(terminal);
}

// The same as expectations, once the restore written before the stop has been read.
void expect_stopped_as_found(PtyTerminal& terminal, const termios& before) {
  terminal.pump_until([&] { return stopped_as_found(terminal, before); }, 5s);
  const termios now = terminal.slave_termios();
  EXPECT_TRUE(e2e::same_termios(before, now)) << e2e::termios_diff(before, now);
  EXPECT_TRUE(terminal.cursor_visible());
  EXPECT_EQ(terminal.scroll_region(), (e2e::ScrollRegion{1, terminal.rows()}));
  EXPECT_TRUE(keyboard_mode_as_found(terminal)) << keyboard_mode_log(terminal);
}

// Stops reading and fills the terminal's output, so that the program's next write waits; returns
// the bytes queued.
std::size_t stop_reading(PtyTerminal& terminal) {
  return terminal.fill_output();
}

// While running: the termios the program set and its hidden cursor.
bool taken(const PtyTerminal& terminal, const termios& running) {
  return e2e::same_termios(running, terminal.slave_termios()) && !terminal.cursor_visible();
}

// Ends a running program from its decision prompt, and expects the terminal as found.
void finish(PtyTerminal& terminal, const termios& before) {
  terminal.pump_for(200ms);  // past a hundredth of counting, so the run has a rate
  terminal.send("s");
  ASSERT_TRUE(terminal.wait_for_text(expected_texts::decision_prompt, wait_limit))
      << terminal.screen_text();
  terminal.send("\x1b");
  ASSERT_EQ(terminal.wait_exit(wait_limit), 0) << terminal.screen_text();
  EXPECT_TRUE(keyboard_mode_as_found(terminal)) << keyboard_mode_log(terminal);
  e2e::expect_terminal_as_found(terminal, before);
}

class E2eJobControl : public testing::TestWithParam<e2e::Program> {};

// A continue that follows a stop within a few milliseconds, over a link whose answers come 50 ms
// late: the stop's restore is still waiting for the terminal's answer when the continue comes.
// Either the program stops with the terminal put back, or it never stops and keeps it taken.
TEST_P(E2eJobControl, ContinueDuringStop) {
  PtyTerminal::Options late;
  late.kitty_keyboard = true;
  late.answer_delay = 50ms;
  PtyTerminal terminal(late);
  terminal.prefill("$ ");
  const termios before = terminal.slave_termios();
  terminal.spawn(GetParam().command);
  ASSERT_TRUE(e2e::reach_state(terminal, GetParam(), ProgramState::running));
  ASSERT_TRUE(terminal.pump_until([&] { return !terminal.cursor_visible(); }, wait_limit));
  const termios running = terminal.slave_termios();
  for (const auto gap : {0ms, 2ms, 5ms, 10ms, 20ms}) {
    SCOPED_TRACE(std::to_string(gap.count()) + " ms");
    terminal.kill(SIGTSTP);
    terminal.pump_for(gap);  // the gap between the two signals is what is tested
    terminal.kill(SIGCONT);
    // Time for a stop's restore to wait for the late answer: only then does the program stop.
    terminal.pump_for(400ms);
    if (terminal.is_stopped()) {
      expect_stopped_as_found(terminal, before);
      terminal.kill(SIGCONT);
    }
    EXPECT_TRUE(terminal.pump_until([&] { return taken(terminal, running); }, wait_limit));
  }
  finish(terminal, before);
}

// A stop that comes while the program takes the terminal back after a continue: the resume waits
// for a terminal that has stopped reading, and the stop arrives meanwhile.
TEST_P(E2eJobControl, StopDuringResume) {
  PtyTerminal terminal({});
  terminal.prefill("$ ");
  const termios before = terminal.slave_termios();
  terminal.spawn(GetParam().command);
  ASSERT_TRUE(e2e::reach_state(terminal, GetParam(), ProgramState::running));
  ASSERT_TRUE(terminal.pump_until([&] { return !terminal.cursor_visible(); }, wait_limit));
  const termios running = terminal.slave_termios();
  terminal.kill(SIGTSTP);
  ASSERT_TRUE(terminal.pump_until([&] { return terminal.is_stopped(); }, wait_limit));
  stop_reading(terminal);
  terminal.kill(SIGCONT);
  // The resume's write waits for room (or, should the kernel have made room after all, the run
  // goes on).
  ASSERT_TRUE(terminal.pump_until(
      [&] {
        return !terminal.is_stopped() && (terminal.sleeps_in_poll() || terminal.is_running());
      },
      wait_limit));
  terminal.kill(SIGTSTP);
  terminal.pump_for(100ms);  // the terminal stays unread a while after the stop came
  terminal.set_reading(true);
  ASSERT_TRUE(terminal.pump_until([&] { return terminal.is_stopped(); }, wait_limit));
  expect_stopped_as_found(terminal, before);
  terminal.kill(SIGCONT);
  EXPECT_TRUE(terminal.pump_until([&] { return taken(terminal, running); }, wait_limit));
  finish(terminal, before);
}

// A terminal that stops reading holds the program's flush: a stop still stops it, with the
// terminal's modes put back, and once the terminal reads again and the program is continued the
// run goes on.
TEST_P(E2eJobControl, StopWhileFlushBlocks) {
  PtyTerminal terminal({});
  terminal.prefill("$ ");
  const termios before = terminal.slave_termios();
  terminal.spawn(GetParam().command);
  ASSERT_TRUE(e2e::reach_state(terminal, GetParam(), ProgramState::banner));
  const std::size_t queued = stop_reading(terminal);
  const std::size_t read_before = terminal.raw_output().size();
  terminal.send("a");  // the run's line waits for room
  // The key taken and the line's write waiting (or, should the kernel have made room after all,
  // the run under way).
  ASSERT_TRUE(terminal.pump_until(
      [&] {
        return terminal.input_read() && (terminal.sleeps_in_poll() || terminal.is_running());
      },
      wait_limit));
  terminal.kill(SIGTSTP);
  ASSERT_TRUE(terminal.pump_until([&] { return terminal.is_stopped(); }, 5s));
  const termios stopped = terminal.slave_termios();
  EXPECT_TRUE(e2e::same_termios(before, stopped)) << e2e::termios_diff(before, stopped);
  terminal.set_reading(true);
  // The terminal reads what waited.
  ASSERT_TRUE(terminal.pump_until(
      [&] { return terminal.raw_output().size() >= read_before + queued; }, wait_limit));
  terminal.kill(SIGCONT);
  ASSERT_TRUE(terminal.wait_for_text(GetParam().running_line, wait_limit))
      << terminal.screen_text();
  finish(terminal, before);
}

// `ulimit -s` 12 to 16 KB, where the program may overflow its stack at any point: the handlers run
// on a stack of their own, so stops and continues at the banner, in a run and at the prompt leave
// the terminal as found, and so does an overflow, which ends the program by its SIGSEGV.
TEST_P(E2eJobControl, SmallStack) {
  int whole_sessions = 0;
  for (const unsigned long kb : {12UL, 14UL, 16UL}) {
    for (int session = 0; session < 2; ++session) {
      SCOPED_TRACE(std::to_string(kb) + " KB, session " + std::to_string(session));
      PtyTerminal::Options kitty;
      kitty.kitty_keyboard = true;
      PtyTerminal terminal(kitty);
      terminal.prefill("$ ");
      const termios before = terminal.slave_termios();
      PtyTerminal::SpawnOptions options;
      options.stack_kb = kb;
      terminal.spawn(GetParam().command, options);
      // True once the program has ended; it may only have ended by an overflow.
      const auto ended = [&] {
        if (!terminal.wait_exit(0ms)) return false;
        const std::optional<int> status = terminal.wait_exit(wait_limit);
        EXPECT_EQ(*status, 128 + SIGSEGV);
        EXPECT_TRUE(keyboard_mode_as_found(terminal)) << keyboard_mode_log(terminal);
        e2e::expect_terminal_as_found(terminal, before);
        return true;
      };
      const struct {
        std::string key;
        std::string text;
        bool key_wait;  // the program waits for a key there
      } steps[] = {{"", GetParam().banner, true},
                   {"a", GetParam().running_line, false},
                   {"s", expected_texts::decision_prompt, true}};
      // Pumps until `cond` holds or the program has ended; returns cond().
      const auto until = [&](const std::function<bool()>& cond) {
        terminal.pump_until([&] { return cond() || terminal.wait_exit(0ms).has_value(); }, 5s);
        return cond();
      };
      bool over = false;
      for (const auto& step : steps) {
        if (step.key == "s") terminal.pump_for(150ms);  // the clock must advance, or no rate
        terminal.send(step.key);
        if (!until([&] { return e2e::screen_shows(terminal, step.text); }) ||
            (step.key_wait && !terminal.wait_key_wait(2s))) {
          ASSERT_TRUE(over = ended()) << terminal.screen_text();
          break;
        }
        for (int round = 0; round < 3 && !over; ++round) {
          terminal.kill(SIGTSTP);
          if (!until([&] { return terminal.is_stopped(); })) {
            ASSERT_TRUE(over = ended()) << terminal.screen_text();
            break;
          }
          expect_stopped_as_found(terminal, before);
          terminal.kill(SIGCONT);
          if (!until([&] { return !terminal.cursor_visible(); })) {
            ASSERT_TRUE(over = ended()) << terminal.screen_text();
          }
        }
        if (over) break;
      }
      if (over) continue;
      terminal.send("\x1b");
      const std::optional<int> status = terminal.wait_exit(wait_limit);
      ASSERT_TRUE(status.has_value());
      if (*status == 0) ++whole_sessions;
      EXPECT_TRUE(*status == 0 || *status == 128 + SIGSEGV) << *status;
      EXPECT_TRUE(keyboard_mode_as_found(terminal)) << keyboard_mode_log(terminal);
      e2e::expect_terminal_as_found(terminal, before);
    }
  }
  EXPECT_GT(whole_sessions, 0);
}

// A parent that left SIGHUP blocked, and the terminal goes away: the program still ends as a
// hang-up ends it.
TEST_P(E2eJobControl, HangUpWithSigHupBlocked) {
  for (const ProgramState state : {ProgramState::banner, ProgramState::running}) {
    SCOPED_TRACE(e2e::state_name(state));
    PtyTerminal terminal({});
    PtyTerminal::SpawnOptions options;
    options.blocked_signals = {SIGHUP};
    terminal.spawn(GetParam().command, options);
    ASSERT_TRUE(e2e::reach_state(terminal, GetParam(), state));
    terminal.close_master();
    EXPECT_EQ(terminal.wait_exit(5s), 128 + SIGHUP);
  }
}

// Address spaces from where the loader fails to where the program runs: at each the program either
// cannot be loaded, or reports that it lacks the memory (status 255), or starts; it never aborts.
TEST_P(E2eJobControl, SmallAddressSpaceNeverAborts) {
  if (GetParam().emulated()) GTEST_SKIP() << "the emulator's own needs decide the limits";
  int started = 0;
  for (unsigned long kb = 5400; kb <= 6600; kb += 10) {
    SCOPED_TRACE(std::to_string(kb) + " KB");
    PtyTerminal terminal({});
    const termios before = terminal.slave_termios();
    PtyTerminal::SpawnOptions options;
    options.address_space_kb = kb;
    terminal.spawn(GetParam().command, options);
    std::optional<int> status;
    bool at_banner = false;
    for (int tries = 0; tries < 100 && !status && !at_banner; ++tries) {
      status = terminal.wait_exit(20ms);
      at_banner = terminal.row_text(1).find(GetParam().banner) != std::string::npos;
    }
    if (at_banner && !status) {
      ++started;
      terminal.kill(SIGTERM);
      status = terminal.wait_exit(wait_limit);
      ASSERT_EQ(status, 128 + SIGTERM);
    }
    ASSERT_TRUE(status.has_value()) << terminal.screen_text();
    EXPECT_TRUE(*status == 127 || *status == 255 || *status == 128 + SIGTERM)
        << "status " << *status << "\n" << terminal.screen_text();
    const termios after = terminal.slave_termios();
    EXPECT_TRUE(e2e::same_termios(before, after)) << e2e::termios_diff(before, after);
  }
  EXPECT_GT(started, 0);
}

INSTANTIATE_TEST_SUITE_P(, E2eJobControl, testing::ValuesIn(e2e::programs), e2e::ProgramName());

}  // namespace
