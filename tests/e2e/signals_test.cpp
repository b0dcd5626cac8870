// The signals whose default action ends a process, sent from outside to either program at the
// banner, while it runs, at the decision prompt and at the exit prompt: each restores the terminal
// and then ends the program by that very signal, as the default action would have.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/support/program_states.h"
#include "tests/e2e/support/programs.h"
#include "tests/e2e/support/pty_terminal.h"
#include "tests/expected_texts.h"

namespace {

using namespace std::chrono_literals;

struct SignalCase {
  std::string name;
  int number = 0;
  bool queued = false;  // sent with sigqueue (SI_QUEUE) rather than kill (SI_USER)
  friend void PrintTo(const SignalCase& signal, std::ostream* out) { *out << signal.name; }
};

std::vector<SignalCase> ending_signals() {
  return {
      {"SIGHUP", SIGHUP},       {"SIGINT", SIGINT},   {"SIGQUIT", SIGQUIT},
      {"SIGILL", SIGILL},       {"SIGTRAP", SIGTRAP}, {"SIGABRT", SIGABRT},
      {"SIGBUS", SIGBUS},       {"SIGFPE", SIGFPE},   {"SIGFPE_queued", SIGFPE, true},
      {"SIGUSR1", SIGUSR1},     {"SIGSEGV", SIGSEGV}, {"SIGUSR2", SIGUSR2},
      {"SIGPIPE", SIGPIPE},     {"SIGALRM", SIGALRM}, {"SIGTERM", SIGTERM},
      {"SIGSTKFLT", SIGSTKFLT}, {"SIGXCPU", SIGXCPU}, {"SIGXFSZ", SIGXFSZ},
      {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF}, {"SIGIO", SIGIO},
      {"SIGPWR", SIGPWR},       {"SIGSYS", SIGSYS},   {"SIGRTMIN", SIGRTMIN},
      {"SIGRTMAX", SIGRTMAX},
  };
}

using Param = std::tuple<e2e::Program, SignalCase>;

struct ParamName {
  std::string operator()(const testing::TestParamInfo<Param>& info) const {
    return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
  }
};

void send_signal(e2e::PtyTerminal& terminal, const SignalCase& signal) {
  if (signal.queued) {
    ASSERT_EQ(sigqueue(terminal.pid(), signal.number, sigval{}), 0);
  } else {
    terminal.kill(signal.number);
  }
}

// Takes the program to each state in turn, sends the signal there with `send`, and checks that it
// ended by that signal with the terminal as found.
template <typename Send>
void expect_ends_in_each_state(const e2e::Program& program, const SignalCase& signal, Send send) {
  for (const e2e::ProgramState state : e2e::program_states) {
    SCOPED_TRACE(e2e::state_name(state));
    e2e::PtyTerminal terminal({});
    terminal.prefill("earlier output\r\n$ ");
    const termios before = terminal.slave_termios();
    terminal.spawn(program.command);
    ASSERT_TRUE(e2e::reach_state(terminal, program, state));
    send(terminal);
    if (testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(terminal.wait_exit(10s), 128 + signal.number) << terminal.screen_text();
    e2e::expect_terminal_as_found(terminal, before);
  }
}

class E2eSignal : public testing::TestWithParam<Param> {};

// Not a structured binding: Clang 14 cannot capture one in a lambda.
TEST_P(E2eSignal, Ends) {
  const SignalCase& signal = std::get<1>(GetParam());
  const e2e::Program& program = std::get<0>(GetParam());
  expect_ends_in_each_state(program, signal,
                            [&](e2e::PtyTerminal& terminal) { send_signal(terminal, signal); });
}

INSTANTIATE_TEST_SUITE_P(, E2eSignal,
                         testing::Combine(testing::ValuesIn(e2e::programs),
                                          testing::ValuesIn(ending_signals())),
                         ParamName());

// SIGSEGV and SIGBUS reach the keyboard reader's thread, which lets them in for a fault of its
// own. One sent there from outside ends the program as one sent to the process does; held off
// there, it would stay pending for good. (qemu-user never blocks those two on a thread, so a
// signal sent to the process can land there as well.)
class E2eSignalToReader : public testing::TestWithParam<Param> {};

TEST_P(E2eSignalToReader, Ends) {
  const SignalCase& signal = std::get<1>(GetParam());
  const e2e::Program& program = std::get<0>(GetParam());
  expect_ends_in_each_state(program, signal, [&](e2e::PtyTerminal& terminal) {
    ASSERT_TRUE(terminal.kill_thread("keyboard", signal.number)) << "no keyboard reader's thread";
  });
}

INSTANTIATE_TEST_SUITE_P(, E2eSignalToReader,
                         testing::Combine(testing::ValuesIn(e2e::programs),
                                          testing::Values(SignalCase{"SIGSEGV", SIGSEGV},
                                                          SignalCase{"SIGBUS", SIGBUS})),
                         ParamName());

// With standard output redirected a closed pipe only loses text, so SIGPIPE stays ignored: the
// program goes on and ends as usual.
class E2eSigPipe : public testing::TestWithParam<e2e::Program> {};

TEST_P(E2eSigPipe, Redirected) {
  const e2e::Program& program = GetParam();
  const std::string output = testing::TempDir() + "/e2e_signals_pipe_" + program.name;
  e2e::PtyTerminal terminal({});
  const termios before = terminal.slave_termios();
  e2e::PtyTerminal::SpawnOptions options;
  options.stdout_to.path = output;
  terminal.spawn(program.command, options);
  ASSERT_TRUE(terminal.wait_key_wait(10s)) << "no key wait at the banner";
  terminal.kill(SIGPIPE);
  EXPECT_FALSE(terminal.wait_exit(300ms).has_value());
  terminal.send("a");
  ASSERT_TRUE(terminal.pump_until([&] { return terminal.input_read() && terminal.is_running(); },
                                  10s))
      << "no run";
  terminal.pump_for(150ms);  // the clock must advance, or the run's rate divides by zero
  terminal.send("s");
  ASSERT_TRUE(terminal.wait_key_wait(10s)) << "no key wait at the decision prompt";
  terminal.send("\x1b");
  EXPECT_EQ(terminal.wait_exit(10s), 0);
  EXPECT_TRUE(e2e::same_termios(before, terminal.slave_termios()));
}

INSTANTIATE_TEST_SUITE_P(, E2eSigPipe, testing::ValuesIn(e2e::programs), e2e::ProgramName());

}  // namespace
