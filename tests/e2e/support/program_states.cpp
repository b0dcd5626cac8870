#include "tests/e2e/support/program_states.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/expected_texts.h"

namespace e2e {

using namespace std::chrono_literals;

std::string state_name(ProgramState state) {
  switch (state) {
    case ProgramState::banner:
      return "banner";
    case ProgramState::running:
      return "running";
    case ProgramState::decision_prompt:
      return "decision prompt";
    case ProgramState::exit_prompt:
      return "exit prompt";
  }
  return "?";
}

bool reach_state(PtyTerminal& terminal, const Program& program, ProgramState state) {
  constexpr auto limit = 10s;
  const auto shows = [&](const std::string& text) {
    const bool shown = terminal.wait_for_text(text, limit);
    if (!shown) ADD_FAILURE() << "no \"" << text << "\" on the screen:\n" << terminal.screen_text();
    return shown;
  };
  // Into the key wait at a prompt: the flush that drew it is over, and what the test does next
  // finds the program waiting, not still writing.
  const auto waits_for_key = [&](const char* where) {
    const bool waits = terminal.wait_key_wait(limit);
    if (!waits) ADD_FAILURE() << "no key wait at the " << where << ":\n" << terminal.screen_text();
    return waits;
  };
  if (!shows(program.banner)) return false;
  if (state == ProgramState::banner) return waits_for_key("banner");
  if (state == ProgramState::exit_prompt) {
    if (!send_instant_stop(terminal, program)) return false;
    // Past the pause, which discards the keys typed during it, into the wait for the key.
    return waits_for_key("exit prompt");
  }
  terminal.send("a");
  if (!shows(program.running_line)) return false;
  if (!terminal.pump_until([&] { return terminal.input_read() && terminal.is_running(); },
                           limit)) {
    ADD_FAILURE() << "no run counting:\n" << terminal.screen_text();
    return false;
  }
  if (state == ProgramState::running) return true;
  terminal.pump_for(100ms);  // the clock must advance, or the run's rate divides by zero
  terminal.send("s");
  return shows(expected_texts::decision_prompt) && waits_for_key("decision prompt");
}

bool send_instant_stop(PtyTerminal& terminal, const Program& program) {
  if (program.emulated()) {
    // Texts short enough for one row of a narrow terminal.
    terminal.send("a");
    if (!terminal.wait_for_text("Running", 10s)) {
      ADD_FAILURE() << "no run started:\n" << terminal.screen_text();
      return false;
    }
    terminal.pump_for(100ms);  // long enough for the clock to advance
    terminal.send("s");
    if (!terminal.wait_for_text("Press <Esc> to quit", 10s)) {
      ADD_FAILURE() << "no decision prompt:\n" << terminal.screen_text();
      return false;
    }
  }
  // A busy machine may let a hundredth pass between the two keys; then the run ends normally at the
  // decision prompt (its "<Esc>" in the output written since the keys), and the next try restarts
  // from there.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::size_t sent_at = terminal.raw_output().size();
    terminal.send("ab");
    bool decided = false;
    const bool ended = terminal.pump_until(
        [&] {
          decided = terminal.raw_output().find("<Esc>", sent_at) != std::string::npos;
          return decided ||
                 terminal.screen_text().find(expected_texts::exit_prompt) != std::string::npos;
        },
        20s);
    if (ended && !decided) return true;
    if (!ended) break;
  }
  ADD_FAILURE() << "no division by zero after a run stopped at once:\n" << terminal.screen_text();
  return false;
}

void expect_terminal_as_found(PtyTerminal& terminal, const termios& before) {
  const termios after = terminal.slave_termios();
  EXPECT_TRUE(same_termios(before, after)) << termios_diff(before, after);
  EXPECT_TRUE(terminal.cursor_visible());
  EXPECT_EQ(terminal.scroll_region(), (ScrollRegion{1, terminal.rows()}));
  EXPECT_TRUE(terminal.full_screen_scrolls());
}

}  // namespace e2e
