#include "platform/host/posix/signals.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>

#include "platform/host/host.h"
#include "platform/host/posix/terminal.h"

namespace host::posix {
namespace {

// The signal table. Every catchable signal whose default action ends the process ends it here too,
// after the restore; the stop signals stop it after the restore; a continue resumes; a change of the
// terminal's size is noted for the screen.
enum class SignalAction { end, stop, resume, resize };

struct TableEntry {
  int number = 0;
  SignalAction action = SignalAction::end;
};

// SIGPIPE is in the table only while standard output is the console; the real-time signals
// (SIGRTMIN to SIGRTMAX, not constants) end the process as well.
constexpr TableEntry signal_table[] = {
    {SIGHUP, SignalAction::end},     {SIGINT, SignalAction::end},    {SIGQUIT, SignalAction::end},
    {SIGILL, SignalAction::end},     {SIGTRAP, SignalAction::end},   {SIGABRT, SignalAction::end},
    {SIGBUS, SignalAction::end},     {SIGFPE, SignalAction::end},    {SIGUSR1, SignalAction::end},
    {SIGSEGV, SignalAction::end},    {SIGUSR2, SignalAction::end},   {SIGALRM, SignalAction::end},
    {SIGTERM, SignalAction::end},    {SIGSTKFLT, SignalAction::end}, {SIGXCPU, SignalAction::end},
    {SIGXFSZ, SignalAction::end},    {SIGVTALRM, SignalAction::end}, {SIGPROF, SignalAction::end},
    {SIGIO, SignalAction::end},      {SIGPWR, SignalAction::end},    {SIGSYS, SignalAction::end},
    {SIGTSTP, SignalAction::stop},   {SIGTTIN, SignalAction::stop},  {SIGTTOU, SignalAction::stop},
    {SIGCONT, SignalAction::resume}, {SIGWINCH, SignalAction::resize},
};

// The signals the handlers hold off, so that no restore or resume is cut short by another handler:
// while one ends the process, every signal of the table; while one stops or resumes, the ending
// ones.
struct SignalSets {
  sigset_t ending{};
  sigset_t handled{};
  sigset_t stop_and_continue{};
};

SignalSets make_signal_sets() {
  SignalSets sets;
  sigemptyset(&sets.ending);
  sigemptyset(&sets.handled);
  sigemptyset(&sets.stop_and_continue);
  for (const TableEntry& entry : signal_table) {
    sigaddset(&sets.handled, entry.number);
    sigaddset(entry.action == SignalAction::end ? &sets.ending : &sets.stop_and_continue,
              entry.number);
  }
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
    sigaddset(&sets.ending, s);
    sigaddset(&sets.handled, s);
  }
  sigaddset(&sets.ending, SIGPIPE);
  sigaddset(&sets.handled, SIGPIPE);
  return sets;
}

const SignalSets& signal_sets() {
  static const SignalSets sets = make_signal_sets();
  return sets;
}

void install(int signal_number, void (*handler)(int), const sigset_t& mask) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = mask;
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

void set_default_and_raise(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  raise(signal_number);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);  // delivered here when it was held
}

void on_ending_signal(int signal_number) {
  restore_console();
  set_default_and_raise(signal_number);
}

void on_stop_signal(int signal_number) {
  const int saved_errno = errno;
  restore_console();
  set_default_and_raise(signal_number);  // stops here; a continue goes on below
  install(signal_number, on_stop_signal, signal_sets().ending);
  if (console_restored()) resume_console();
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  resume_console();
  errno = saved_errno;
}

void on_window_change(int) {
  host::screen_events.note_resize();
}

void on_terminate() {
  restore_console();
  std::abort();
}

// Installs the handler unless the signal was ignored when the program started.
void take_over(int signal_number, void (*handler)(int), const sigset_t& mask) {
  struct sigaction found {};
  if (sigaction(signal_number, nullptr, &found) == 0 && found.sa_handler == SIG_IGN) return;
  install(signal_number, handler, mask);
}

}  // namespace

void install_signal_handlers(bool output_is_console) {
  const SignalSets& sets = signal_sets();
  for (const TableEntry& entry : signal_table) {
    switch (entry.action) {
      case SignalAction::end:
        take_over(entry.number, on_ending_signal, sets.handled);
        break;
      case SignalAction::stop:
        take_over(entry.number, on_stop_signal, sets.ending);
        break;
      case SignalAction::resume:
        install(entry.number, on_continue, sets.ending);
        break;
      case SignalAction::resize:
        install(entry.number, on_window_change, sets.ending);
        break;
    }
  }
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) take_over(s, on_ending_signal, sets.handled);
  if (output_is_console) {
    take_over(SIGPIPE, on_ending_signal, sets.handled);
  } else {
    signal(SIGPIPE, SIG_IGN);
  }
  std::set_terminate(on_terminate);
}

void end_as_hang_up() {
  install(SIGHUP, on_ending_signal, signal_sets().handled);
  kill(getpid(), SIGHUP);
}

SignalBlock::SignalBlock(Which which) {
  const SignalSets& sets = signal_sets();
  pthread_sigmask(SIG_BLOCK, which == Which::all ? &sets.handled : &sets.stop_and_continue,
                  &saved_);
}

SignalBlock::~SignalBlock() {
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace host::posix
