#pragma once
// The places a session of either program waits or works at, for tests that do something to the
// program at each of them (send a signal, take the terminal away), and what "the terminal as the
// shell had it" means for such a test.

#include <termios.h>

#include <string>

#include "tests/e2e/support/programs.h"
#include "tests/e2e/support/pty_terminal.h"

namespace e2e {

enum class ProgramState {
  banner,           // waiting for the key that starts a run
  running,          // counting, polling the keyboard each pass
  decision_prompt,  // after a run's report, waiting for Esc or another key
  exit_prompt,      // after the fatal report of a run stopped at once, waiting for any key
};

inline constexpr ProgramState program_states[] = {ProgramState::banner, ProgramState::running,
                                                  ProgramState::decision_prompt,
                                                  ProgramState::exit_prompt};

std::string state_name(ProgramState state);

// Drives a spawned program from its start to `state` (at a prompt, into its key wait); false (with
// the screen in the test's log) when the program did not get there.
bool reach_state(PtyTerminal& terminal, const Program& program, ProgramState state);

// From the banner, a run stopped before the clock advances: 'a' starts it, 'b' stops it, and the
// division by zero of its rate leads to the exit prompt; returns once that prompt is on the screen.
// When the clock advanced all the same (a busy machine), the run ends at the decision prompt and
// the keys are sent again from there, a few times. Under an emulator the first run of a process
// also translates the pass's code, which takes longer than a hundredth: there a whole run comes
// first. False (with the screen in the test's log) when no try reached the exit prompt.
bool send_instant_stop(PtyTerminal& terminal, const Program& program);

// Expects the terminal as `before` describes it and the shell had it: the termios, the cursor
// shown, no scroll region (asked of the emulator itself too, so call it last).
void expect_terminal_as_found(PtyTerminal& terminal, const termios& before);

}  // namespace e2e
