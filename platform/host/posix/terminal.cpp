#include "platform/host/posix/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <poll.h>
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
#include "platform/host/sequence_writer.h"

namespace host::posix {
namespace {

int console_fd = -1;
termios saved_termios{};
termios raw_termios{};
bool termios_saved = false;
std::atomic<bool> restored{false};
std::atomic<bool> screen_touched{false};

long elapsed_ms(const timespec& since) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000;
}

// Reads the terminal's answers to the start-up queries (the kitty keyboard flags, the cursor
// position, the device attributes that close them) until the attributes arrive or the time runs out;
// a terminal that answers the position but not the attributes gets a moment more. Keys typed
// meanwhile go through the decoder, so they are kept in order and whole.
void read_startup_replies(Terminal& terminal) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  long deadline = 1500;
  KeyboardDecoder& decoder = terminal.decoder;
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

void prepare(const Screen& screen, bool pushed, Prepared& p) {
  const TerminalView view = screen.terminal_view();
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

// Raw mode and the screen back, after a stop.
void resume_console() {
  if (console_fd < 0 || exiting.load()) return;
  if (termios_saved) tcsetattr(console_fd, TCSANOW, &raw_termios);
  if (screen_touched.load()) {
    const Prepared& p = prepared[active.load()];
    write_all(console_fd, p.resume, p.resume_size);
  } else if (keyboard_mode_pushed.load()) {
    write_all(console_fd, sequence::push_keyboard_mode);
  }
  restored.store(false);
  host::screen_events.note_resume();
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

void on_fatal_signal(int signal_number) {
  restore_console();
  set_default_and_raise(signal_number);
}

void on_stop_signal(int signal_number);

void install(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

void on_stop_signal(int) {
  const int saved_errno = errno;
  restore_console();
  set_default_and_raise(SIGTSTP);  // stops here; SIGCONT's handler takes the terminal back
  install(SIGTSTP, on_stop_signal);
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

constexpr int terminal_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};

}  // namespace

void write_all(int fd, const void* data, std::size_t size) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, next, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a full disk or a closed pipe loses the text
    }
    next += n;
    size -= static_cast<std::size_t>(n);
  }
}

Terminal open_console() {
  Terminal terminal;
  // The controlling terminal; without one, a terminal on standard input or output.
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (::isatty(0)) {
      fd = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
    } else if (::isatty(1)) {
      fd = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    }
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
  terminal.decoder = KeyboardDecoder({.enhanced_keyboard = settings.enhanced_keyboard});
  const char queries[] = "\x1b[?u\x1b[6n\x1b[c";
  write_all(fd, queries, sizeof queries - 1);
  read_startup_replies(terminal);
  if (terminal.decoder.replies().kitty_flags) {
    // Disambiguated keys: Esc arrives as a sequence, so a lone ESC needs no wait.
    keyboard_mode_pushed.store(true);
    write_all(fd, sequence::push_keyboard_mode);
    terminal.decoder.set_kitty_keyboard(true);
  }
}

void write_console(const char* data, std::size_t size) {
  if (console_fd < 0 || size == 0) return;
  screen_touched.store(true);
  write_all(console_fd, data, size);
}

void screen_sent(const Screen& screen) {
  const int next = 1 - active.load();
  prepare(screen, keyboard_mode_pushed.load(), prepared[next]);
  active.store(next);
}

void restore_console() {
  if (console_fd < 0 || restored.exchange(true)) return;
  if (screen_touched.load()) {
    const Prepared& p = prepared[active.load()];
    write_all(console_fd, p.restore, p.restore_size);
  } else if (keyboard_mode_pushed.load()) {
    write_all(console_fd, sequence::pop_keyboard_mode);
  }
  // TCSADRAIN: the restore reaches the terminal before the modes change.
  if (termios_saved) tcsetattr(console_fd, TCSADRAIN, &saved_termios);
}

void begin_exit() { exiting.store(true); }

void install_signal_handlers() {
  signal(SIGPIPE, SIG_IGN);
  for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGILL, SIGABRT, SIGFPE}) {
    install(s, on_fatal_signal);
  }
  install(SIGTSTP, on_stop_signal);
  install(SIGCONT, on_continue);
  install(SIGWINCH, on_window_change);
  std::set_terminate(on_terminate);
}

SignalBlock::SignalBlock() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : terminal_signals) sigaddset(&set, s);
  pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

SignalBlock::~SignalBlock() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace host::posix
