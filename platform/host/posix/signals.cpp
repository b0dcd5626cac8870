#include "platform/host/posix/signals.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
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

// The signals the handlers hold off, so that no restore or resume is cut short or undone by another
// handler: while one ends, stops or resumes the process, every signal of the table; while one notes
// a resize, the ending ones.
struct SignalSets {
  sigset_t ending{};
  sigset_t handled{};
  sigset_t stop_and_continue{};
  sigset_t handled_but_memory_faults{};
};

// The signals a memory fault raises on the faulting thread. Blocking them does not hold a fault
// off: the kernel then ends the process by the default action, with no restore.
constexpr int memory_faults[] = {SIGSEGV, SIGBUS};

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
  sets.handled_but_memory_faults = sets.handled;
  for (const int s : memory_faults) sigdelset(&sets.handled_but_memory_faults, s);
  return sets;
}

const SignalSets& signal_sets() {
  static const SignalSets sets = make_signal_sets();
  return sets;
}

// The handlers' own stack: they still run when the main stack is nearly used up (a small
// `ulimit -s`, or a real overflow, whose SIGSEGV must restore the terminal too).
constexpr std::size_t signal_stack_bytes = 64 * 1024;
alignas(16) char signal_stack[signal_stack_bytes];

// The thread the handlers are meant to run on: the one that installed them.
pthread_t main_thread{};

void install(int signal_number, void (*handler)(int), const sigset_t& mask) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = mask;
  action.sa_flags = SA_RESTART | SA_ONSTACK;
  sigaction(signal_number, &action, nullptr);
}

void install(int signal_number, void (*handler)(int, siginfo_t*, void*), const sigset_t& mask) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_mask = mask;
  action.sa_flags = SA_RESTART | SA_ONSTACK | SA_SIGINFO;
  sigaction(signal_number, &action, nullptr);
}

bool is_memory_fault_signal(int signal_number) {
  for (const int s : memory_faults) {
    if (s == signal_number) return true;
  }
  return false;
}

// True when a SIGCONT waits, held off by the running handler.
bool continue_pending() {
  sigset_t pending;
  sigemptyset(&pending);
  return sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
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

// A memory-fault signal that was sent (kill, sigqueue, tgkill: a code of zero or below), not raised
// by a fault, and reached another thread, which lets those in, goes on to the main thread: there
// the program's own blocks hold it off as they hold off every other signal of the table.
void on_ending_signal(int signal_number, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code <= 0 && is_memory_fault_signal(signal_number) &&
      !pthread_equal(pthread_self(), main_thread)) {
    pthread_kill(main_thread, signal_number);
    return;
  }
  restore_console();
  set_default_and_raise(signal_number);
}

// Runs with every signal of the table held, so a continue never lands inside the restore. One that
// came during it overtakes the stop: the program goes on. Either way the continue's handler, let in
// when this one returns, takes the terminal back.
void on_stop_signal(int signal_number) {
  const int saved_errno = errno;
  restore_console();
  if (!continue_pending()) {
    set_default_and_raise(signal_number);  // stops here until a continue
    install(signal_number, on_stop_signal, signal_sets().handled);
  }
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
template <typename Handler>
void take_over(int signal_number, Handler handler, const sigset_t& mask) {
  struct sigaction found {};
  if (sigaction(signal_number, nullptr, &found) == 0 && found.sa_handler == SIG_IGN) return;
  install(signal_number, handler, mask);
}

}  // namespace

void install_signal_handlers(bool output_is_console) {
  const SignalSets& sets = signal_sets();
  main_thread = pthread_self();
  stack_t stack{};
  stack.ss_sp = signal_stack;
  stack.ss_size = signal_stack_bytes;
  sigaltstack(&stack, nullptr);
  for (const TableEntry& entry : signal_table) {
    switch (entry.action) {
      case SignalAction::end:
        take_over(entry.number, on_ending_signal, sets.handled);
        break;
      case SignalAction::stop:
        take_over(entry.number, on_stop_signal, sets.handled);
        break;
      case SignalAction::resume:
        install(entry.number, on_continue, sets.handled);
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
  // Let in on this thread too: where the program inherited SIGHUP blocked, the main thread holds it
  // for good, and the signal is taken here instead.
  sigset_t hang_up;
  sigemptyset(&hang_up);
  sigaddset(&hang_up, SIGHUP);
  pthread_sigmask(SIG_UNBLOCK, &hang_up, nullptr);
  kill(getpid(), SIGHUP);
}

SignalBlock::SignalBlock(Which which) {
  const SignalSets& sets = signal_sets();
  const sigset_t* held = &sets.stop_and_continue;
  if (which == Which::all) held = &sets.handled;
  if (which == Which::all_but_memory_faults) held = &sets.handled_but_memory_faults;
  pthread_sigmask(SIG_BLOCK, held, &saved_);
}

SignalBlock::~SignalBlock() {
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace host::posix
