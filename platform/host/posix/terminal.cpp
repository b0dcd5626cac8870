#include "platform/host/posix/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/host/host.h"
#include "platform/host/posix/keyboard_reader.h"
#include "platform/host/sequence_writer.h"

namespace host::posix {
namespace {

int console_fd = -1;
termios saved_termios{};
termios raw_termios{};
bool termios_saved = false;
bool terminal_answers = false;  // the terminal answered the start-up's device-attributes query
std::atomic<bool> restored{false};
std::atomic<bool> screen_touched{false};
// A flush's write under way (on the keyboard reader's thread it can meet a handler's restore on
// another), and a restore made and not yet resumed from: flushes are then left unwritten, as the
// resume draws the screen again.
std::atomic<bool> console_writing{false};
std::atomic<pthread_t> console_writer{};
std::atomic<bool> console_held{false};

// How long the restore (or the resume) may wait for a terminal that does not read, and how long the
// restore waits for the terminal's answer to the query sent after it.
constexpr long restore_write_limit_ms = 500;
constexpr long answer_limit_ms = 1000;
constexpr std::string_view device_attributes_query = "\x1b[c";

long now_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

long elapsed_ms(const timespec& since) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000;
}

// Writes every byte, waiting for room on a non-blocking descriptor until `deadline` (now_ms's
// clock; -1 for none). False when the time ran out or a write failed. Async-signal-safe.
bool write_until(int fd, std::string_view bytes, long deadline) {
  const char* next = bytes.data();
  std::size_t size = bytes.size();
  while (size > 0) {
    const ssize_t n = ::write(fd, next, size);
    if (n > 0) {
      next += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      int wait = -1;
      if (deadline >= 0) {
        const long left = deadline - now_ms();
        if (left <= 0) return false;
        wait = static_cast<int>(left);
      }
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, wait);  // room, an error for the write to report, or a signal: try again
      continue;
    }
    return false;  // a full disk, a closed pipe, a terminal gone: the rest is lost
  }
  return true;
}

// True unless the console is the controlling terminal and another process group has it.
bool in_foreground() {
  const pid_t group = tcgetpgrp(console_fd);
  return group < 0 || group == getpgrp();
}

// Reads the terminal's answers to the start-up queries (the kitty keyboard flags, the cursor
// position, the device attributes that close them) until the attributes arrive or the time runs
// out; a terminal that answers the position but not the attributes gets a moment more. Keys typed
// meanwhile go through the decoder, so they are kept in order and whole; an Esc typed just before
// an answer stays an Esc, and one still held at the end is the reader's to time out.
void read_startup_replies(Terminal& terminal) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  long deadline = 1500;
  keyboard::Decoder& decoder = terminal.decoder;
  decoder.expect_cursor_report();
  while (!decoder.replies().device_attributes) {
    const long left = deadline - elapsed_ms(start);
    if (left <= 0) break;
    pollfd p{console_fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    std::uint8_t chunk[256];
    const ssize_t n = ::read(console_fd, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    decoder.feed(std::span<const std::uint8_t>(chunk, static_cast<std::size_t>(n)),
                 terminal.typed_ahead);
    if (decoder.replies().cursor_position) deadline = std::min(deadline, elapsed_ms(start) + 200);
  }
  if (const auto position = decoder.replies().cursor_position) {
    terminal.cursor_row = position->first - 1;
    terminal.cursor_column = position->second - 1;
  }
}

// The sequences a signal handler writes, prepared after each flush. Two copies: a handler reads the
// one `active` names while the next is being written.
struct Prepared {
  char restore[80] = {};
  std::size_t restore_size = 0;
  char resume[80] = {};
  std::size_t resume_size = 0;
};
Prepared prepared[2];
std::atomic<int> active{0};
std::atomic<bool> keyboard_mode_pushed{false};
std::atomic<bool> exiting{false};

void prepare(const TerminalView& view, bool pushed, Prepared& p) {
  SequenceWriter restore(p.restore);
  restore.text(sequence::cancel)
      .text(sequence::reset_attributes)
      .text(sequence::full_scroll_region);
  restore.cursor_position(view.cursor_row, view.cursor_column);
  if (pushed) restore.text(sequence::pop_keyboard_mode);
  restore.text(sequence::show_cursor);
  p.restore_size = restore.size();

  SequenceWriter resume(p.resume);
  if (view.has_region) resume.scroll_region(view.region_top, view.region_bottom);
  if (!view.cursor_visible) resume.text(sequence::hide_cursor);
  // After DECSTBM, which homes the cursor.
  resume.cursor_position(view.cursor_row, view.cursor_column);
  if (pushed) resume.text(sequence::push_keyboard_mode);
  p.resume_size = resume.size();
}

// Waits until the keyboard reader has seen an answer after the `before`th, or the time runs out.
void wait_for_answer(unsigned before) {
  const long deadline = now_ms() + answer_limit_ms;
  while (answers_seen() == before && now_ms() < deadline) {
    timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
}

// Raw mode and the screen back, after a stop; not while another job has the terminal (a continue
// in the background): that waits for the continue that brings the program to the foreground.
void resume_console() {
  if (console_fd < 0 || exiting.load() || !in_foreground()) return;
  if (termios_saved) tcsetattr(console_fd, TCSANOW, &raw_termios);
  const long deadline = now_ms() + restore_write_limit_ms;
  if (screen_touched.load()) {
    const Prepared& p = prepared[active.load()];
    write_until(console_fd, {p.resume, p.resume_size}, deadline);
  } else if (keyboard_mode_pushed.load()) {
    write_until(console_fd, sequence::push_keyboard_mode, deadline);
  }
  restored.store(false);
  console_held.store(false);
  // The one place the note is taken that the terminal may have been changed behind the program's
  // back: the screen is drawn again at the next output.
  host::screen_events.note_resume();
}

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
  if (restored.load()) resume_console();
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

// A terminal on a standard handle, opened anew by its name (non-blocking, its flags the program's
// own); failing that, the handle itself, shared.
int reopen_terminal(int handle) {
  char name[256];
  if (ttyname_r(handle, name, sizeof name) == 0) {
    const int fd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) return fd;
  }
  return ::fcntl(handle, F_DUPFD_CLOEXEC, 3);
}

}  // namespace

void write_all(int fd, const void* data, std::size_t size) {
  write_until(fd, {static_cast<const char*>(data), size}, -1);
}

Terminal open_console() {
  Terminal terminal;
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  for (const int handle : {0, 1}) {
    if (fd < 0 && ::isatty(handle)) fd = reopen_terminal(handle);
  }
  if (fd < 0) return terminal;
  console_fd = fd;
  terminal.fd = fd;
  if (const auto size = console_size()) {
    terminal.columns = size->columns;
    terminal.rows = size->rows;
  }
  terminal.cursor_row = terminal.rows - 1;
  return terminal;
}

std::optional<TerminalSize> console_size() {
  winsize size{};
  if (console_fd < 0 || ioctl(console_fd, TIOCGWINSZ, &size) != 0) return std::nullopt;
  return host::terminal_size(size.ws_col, size.ws_row);
}

void take_console(Terminal& terminal) {
  const int fd = terminal.fd;
  if (fd < 0) return;
  if (tcgetattr(fd, &saved_termios) == 0) {
    termios_saved = true;
    raw_termios = saved_termios;
    raw_termios.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN | ISIG);
    raw_termios.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR);
    raw_termios.c_cc[VMIN] = 1;
    raw_termios.c_cc[VTIME] = 0;
    // TCSANOW: keys typed ahead stay in the input queue.
    tcsetattr(fd, TCSANOW, &raw_termios);
  }
  terminal.decoder = keyboard::Decoder({.enhanced_keyboard = settings.enhanced_keyboard});
  const char queries[] = "\x1b[?u\x1b[6n\x1b[c";
  write_all(fd, queries, sizeof queries - 1);
  read_startup_replies(terminal);
  terminal_answers = terminal.decoder.replies().device_attributes;
  if (terminal.decoder.replies().kitty_flags) {
    // Disambiguated keys: Esc, Alt and Ctrl with a key, and the keypad arrive as CSI u.
    keyboard_mode_pushed.store(true);
    write_all(fd, sequence::push_keyboard_mode);
  }
}

void write_console(const char* data, std::size_t size) {
  if (console_fd < 0 || size == 0) return;
  console_writer.store(pthread_self());
  console_writing.store(true);
  if (!console_held.load()) {
    screen_touched.store(true);
    write_all(console_fd, data, size);
  }
  console_writing.store(false);
}

void screen_sent(const TerminalView& view) {
  const int next = 1 - active.load();
  prepare(view, keyboard_mode_pushed.load(), prepared[next]);
  active.store(next);
}

void restore_console() {
  if (console_fd < 0 || restored.exchange(true)) return;
  // Even from the background (another job took the terminal meanwhile) the terminal is put back,
  // not left to a stop.
  sigset_t output_stop;
  sigemptyset(&output_stop);
  sigaddset(&output_stop, SIGTTOU);
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, &output_stop, &mask);
  // A flush being written on another thread ends first, so that no byte of it follows the restore.
  console_held.store(true);
  for (const long deadline = now_ms() + restore_write_limit_ms;
       console_writing.load() && !pthread_equal(console_writer.load(), pthread_self()) &&
       now_ms() < deadline;) {
    timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
  std::string_view restore;
  if (screen_touched.load()) {
    const Prepared& p = prepared[active.load()];
    restore = {p.restore, p.restore_size};
  } else if (keyboard_mode_pushed.load()) {
    restore = sequence::pop_keyboard_mode;
  }
  if (!restore.empty()) {
    // The line discipline throws away output still queued when it takes a signal character: those
    // stay off until the restore has reached the terminal. A pty cannot drain (its queue counts as
    // empty at once), so where the reader can see the answer, the terminal's answer to a query sent
    // after the restore tells that it has read the restore.
    const bool ask = terminal_answers && reading_elsewhere() && in_foreground();
    const unsigned answers = answers_seen();
    const long deadline = now_ms() + restore_write_limit_ms;
    bool sent = write_until(console_fd, restore, deadline);
    if (sent && ask) sent = write_until(console_fd, device_attributes_query, deadline);
    if (sent && ask) wait_for_answer(answers);
    if (sent && !ask) tcdrain(console_fd);
  }
  if (termios_saved) tcsetattr(console_fd, TCSANOW, &saved_termios);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
}

void begin_exit() {
  exiting.store(true);
}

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
