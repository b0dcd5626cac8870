// Both programs when the world around them misbehaves: the terminal goes away without a hang-up
// signal, stops reading, is non-blocking; a Ctrl-C or Ctrl-Z lands just as the program restores the
// terminal; standard output is a non-blocking pipe; the address space is small or no thread can be
// started. Each ends (or waits) as it should and leaves the terminal as the shell had it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>
#include <tuple>

#include "tests/e2e/support/program_states.h"
#include "tests/e2e/support/programs.h"
#include "tests/e2e/support/pty_terminal.h"
#include "tests/e2e/support/screen_assertions.h"
#include "tests/expected_texts.h"

namespace {

using namespace std::chrono_literals;
using e2e::Program;
using e2e::ProgramState;
using e2e::PtyTerminal;

constexpr auto wait_limit = 10s;

// A descriptor that closes itself.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

class E2eFaults : public testing::TestWithParam<Program> {};

// The terminal emulator goes away and no SIGHUP reaches the program (the session leader outlives
// the terminal, or there is no controlling terminal at all): the program's reads find the end, and
// it ends as on a hang-up, in every state, instead of spinning or sleeping for ever.
TEST_P(E2eFaults, TerminalGone) {
  const Program& program = GetParam();
  for (const bool controlling_tty : {true, false}) {
    for (const ProgramState state : e2e::program_states) {
      SCOPED_TRACE(e2e::state_name(state) + (controlling_tty ? "" : ", no controlling terminal"));
      PtyTerminal terminal({});
      PtyTerminal::SpawnOptions options;
      options.controlling_tty = controlling_tty;
      terminal.spawn(program.command, options);
      ASSERT_TRUE(e2e::reach_state(terminal, program, state));
      terminal.close_master();
      EXPECT_EQ(terminal.wait_exit(wait_limit), 128 + SIGHUP);
    }
  }
}

// Without a controlling terminal, standard input and output are the terminal opened non-blocking,
// and its output queue is full when the program starts: reads and writes that would block wait
// instead of losing the keyboard or the text.
TEST_P(E2eFaults, NonBlockingTty) {
  const Program& program = GetParam();
  PtyTerminal terminal({});
  terminal.prefill("$ ");
  const termios before = terminal.slave_termios();
  const Fd tty(terminal.open_slave(O_RDWR | O_NONBLOCK));
  terminal.fill_output();
  PtyTerminal::SpawnOptions options;
  options.controlling_tty = false;
  options.stdin_from.fd = tty.fd;
  options.stdout_to.fd = tty.fd;
  options.stderr_to.fd = tty.fd;
  terminal.spawn(program.command, options);
  // Its first write waits for room (or, should the kernel have made room after all, it waits
  // for the terminal's answers or a key).
  ASSERT_TRUE(terminal.pump_until(
      [&] { return terminal.sleeps_in_poll() || terminal.sleeps_in_futex(); }, wait_limit));
  terminal.set_reading(true);
  ASSERT_TRUE(e2e::reach_state(terminal, program, ProgramState::decision_prompt));
  terminal.send("\x1b");
  ASSERT_EQ(terminal.wait_exit(wait_limit), 0) << terminal.screen_text();
  const std::string screen = terminal.screen_text();
  for (const std::string& text :
       {program.banner, program.running_line, expected_texts::report_label,
        expected_texts::decision_prompt, expected_texts::closing_text}) {
    EXPECT_NE(screen.find(text), std::string::npos) << text << " missing from\n" << screen;
  }
  e2e::expect_terminal_as_found(terminal, before);
}

// The terminal stops reading: its output queue is full, so the program's writes block (a flush
// during a run's report) or would block (the restore). An ending signal still ends the program in
// a bounded time, by that signal, with the termios put back.
class E2eStuck : public testing::TestWithParam<std::tuple<Program, int>> {};

TEST_P(E2eStuck, Ends) {
  const auto& [program, signal_number] = GetParam();
  for (const bool writing : {false, true}) {
    for (const ProgramState state : e2e::program_states) {
      if (writing && state != ProgramState::running) continue;
      SCOPED_TRACE(e2e::state_name(state) + (writing ? ", stopped and writing the report" : ""));
      PtyTerminal terminal({});
      const termios before = terminal.slave_termios();
      terminal.spawn(program.command);
      ASSERT_TRUE(e2e::reach_state(terminal, program, state));
      terminal.fill_output();
      if (writing) {
        terminal.send("s");
        // The key taken and the report's write waiting for room (or, should the kernel have
        // made room after all, written, and the prompt's key wait reached).
        ASSERT_TRUE(terminal.pump_until(
            [&] {
              return terminal.input_read() &&
                     (terminal.sleeps_in_poll() || terminal.sleeps_in_futex());
            },
            wait_limit))
            << terminal.wait_channel();
      }
      terminal.kill(signal_number);
      EXPECT_EQ(terminal.wait_exit(5s), 128 + signal_number);
      const termios after = terminal.slave_termios();
      EXPECT_TRUE(e2e::same_termios(before, after)) << e2e::termios_diff(before, after);
    }
  }
}

struct StuckName {
  std::string operator()(const testing::TestParamInfo<std::tuple<Program, int>>& info) const {
    return std::get<0>(info.param).name + "_" + sigabbrev_np(std::get<1>(info.param));
  }
};

INSTANTIATE_TEST_SUITE_P(, E2eStuck,
                         testing::Combine(testing::ValuesIn(e2e::programs),
                                          testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT,
                                                          SIGALRM)),
                         StuckName());

// A Ctrl-C or Ctrl-Z typed just after the key that ends the exit prompt, while the terminal is
// slow to read: the program's last output, the restore among it, still waits in the terminal's
// output queue. Had the program given the signal characters back by then, the line discipline
// would take the key as a signal and throw that queue away (cursor hidden, scroll region left
// set); the restore must reach the terminal before they are given back.
struct LateKey {
  std::string name;
  std::string byte;
  friend void PrintTo(const LateKey& key, std::ostream* out) { *out << key.name; }
};

class E2eLateKey : public testing::TestWithParam<std::tuple<Program, LateKey>> {};

TEST_P(E2eLateKey, Restore) {
  const auto& [program, key] = GetParam();
  PtyTerminal terminal({});
  terminal.prefill("$ ");
  const termios before = terminal.slave_termios();
  terminal.spawn(program.command);
  ASSERT_TRUE(e2e::reach_state(terminal, program, ProgramState::exit_prompt));
  terminal.fill_output(6000);  // more than the terminal takes in at once, so the rest waits
  terminal.send("k");
  // The key taken: the program leaves its key wait for its end.
  ASSERT_TRUE(terminal.pump_until(
      [&] { return terminal.input_read() && !terminal.sleeps_in_futex(); }, wait_limit));
  terminal.send(key.byte);
  terminal.pump_for(100ms);  // a slow terminal: it reads again only a while after the key
  terminal.set_reading(true);
  ASSERT_EQ(terminal.wait_exit(wait_limit), 0) << terminal.screen_text();
  e2e::expect_terminal_as_found(terminal, before);
}

struct LateKeyName {
  std::string operator()(const testing::TestParamInfo<std::tuple<Program, LateKey>>& info) const {
    return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
  }
};

INSTANTIATE_TEST_SUITE_P(, E2eLateKey,
                         testing::Combine(testing::ValuesIn(e2e::programs),
                                          testing::Values(LateKey{"ctrl_c", "\x03"},
                                                          LateKey{"ctrl_z", "\x1a"})),
                         LateKeyName());

// Standard output is a pipe opened non-blocking, already full when the program starts: every
// write that would block waits for room, and the whole text arrives.
TEST_P(E2eFaults, NonBlockingPipe) {
  const Program& program = GetParam();
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
  const Fd reader(ends[0]);
  const Fd writer(ends[1]);
  const std::string junk(4096, 'x');
  std::size_t filled = 0;
  for (ssize_t put; (put = write(writer.fd, junk.data(), junk.size())) > 0;) filled += put;
  PtyTerminal terminal({});
  PtyTerminal::SpawnOptions options;
  options.stdout_to.fd = writer.fd;
  terminal.spawn(program.command, options);
  std::string output;
  const auto drain = [&] {
    char buffer[4096];
    for (ssize_t got; (got = read(reader.fd, buffer, sizeof buffer)) > 0;)
      output.append(buffer, got);
  };
  // The banner waits for room, past the terminal's answers to the start-up queries.
  ASSERT_TRUE(terminal.pump_until(
      [&] { return terminal.input_read() && terminal.sleeps_in_poll(); }, wait_limit));
  drain();
  terminal.send("a");
  ASSERT_TRUE(terminal.pump_until(
      [&] { return terminal.input_read() && terminal.is_running(); }, wait_limit));
  terminal.pump_for(150ms);  // the clock must advance, or the run's rate divides by zero
  terminal.send("s");
  ASSERT_TRUE(terminal.wait_key_wait(wait_limit)) << "no key wait at the decision prompt";
  terminal.send("\x1b");
  ASSERT_EQ(terminal.wait_exit(wait_limit), 0);
  drain();
  ASSERT_GE(output.size(), filled);
  EXPECT_EQ(output.substr(0, filled), std::string(filled, 'x'));
  const std::string text = output.substr(filled);
  std::size_t at = 0;
  for (const std::string& line :
       {program.banner, program.running_line, expected_texts::report_label,
        expected_texts::decision_prompt, expected_texts::closing_text}) {
    const std::size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << " missing from\n" << text;
    if (found != std::string::npos) at = found + line.size();
  }
}

// `ulimit -v 12000` and below: the program still starts its keyboard and runs a whole session.
TEST_P(E2eFaults, SmallAddressSpace) {
  const Program& program = GetParam();
  for (const unsigned long kb : {12000UL, 8000UL}) {
    SCOPED_TRACE(std::to_string(kb) + " KB");
    PtyTerminal terminal({});
    const termios before = terminal.slave_termios();
    PtyTerminal::SpawnOptions options;
    options.address_space_kb = kb;
    terminal.spawn(program.command, options);
    ASSERT_TRUE(e2e::reach_state(terminal, program, ProgramState::decision_prompt));
    terminal.send("\x1b");
    EXPECT_EQ(terminal.wait_exit(wait_limit), 0) << terminal.screen_text();
    e2e::expect_terminal_as_found(terminal, before);
  }
}

// No thread can be started, so there is no keyboard: a core failure says so on a line of its
// own, the terminal is put back and the status is 255.
TEST_P(E2eFaults, NoKeyboardThread) {
  const Program& program = GetParam();
  PtyTerminal terminal({});
  terminal.prefill("$ ");
  const termios before = terminal.slave_termios();
  PtyTerminal::SpawnOptions options;
  options.refuse_threads = true;
  terminal.spawn(program.command, options);
  EXPECT_EQ(terminal.wait_exit(wait_limit), 255);
  EXPECT_TRUE(e2e::row_is(terminal, 2, "run-time error R6009"));
  EXPECT_TRUE(e2e::row_is(terminal, 3, "- not enough space for environment"));
  EXPECT_EQ(terminal.cursor(), (std::pair{4, 1}));
  e2e::expect_terminal_as_found(terminal, before);
}

INSTANTIATE_TEST_SUITE_P(, E2eFaults, testing::ValuesIn(e2e::programs), e2e::ProgramName());

}  // namespace
