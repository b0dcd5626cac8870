#include "platform/host/posix/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/host/host.h"

namespace host::posix {
namespace {

int console_fd = -1;
termios saved_termios{};
termios raw_termios{};
bool termios_saved = false;
std::atomic<bool> restored{false};
std::atomic<bool> screen_touched{false};
bool kitty_pushed = false;  // the kitty keyboard mode was pushed and is popped on restore
constexpr char kKittyPush[] = "\x1b[>1u";
constexpr char kKittyPop[] = "\x1b[<u";

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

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

void append_number(char*& out, int value) {
  char digits[12];
  int count = 0;
  if (value <= 0) value = 1;
  while (value > 0 && count < 11) {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  while (count > 0) *out++ = digits[--count];
}

void on_fatal_signal(int signal_number) {
  restore_console();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void on_stop_signal(int) {
  const int saved_errno = errno;
  restore_console();
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  // Continued: raw mode and the screen back.
  signal(SIGTSTP, on_stop_signal);
  reenter_raw_mode();
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  if (restored.load()) reenter_raw_mode();
  errno = saved_errno;
}

}  // namespace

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

  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 1) {
    terminal.columns = size.ws_col;
    terminal.rows = size.ws_row;
  }
  terminal.cursor_row = terminal.rows - 1;
  terminal.decoder = KeyboardDecoder({.enhanced_keyboard = settings.enhanced_keyboard});
  const char queries[] = "\x1b[?u\x1b[6n\x1b[c";
  write_all(fd, queries, sizeof queries - 1);
  read_startup_replies(terminal);
  if (terminal.decoder.replies().kitty_flags) {
    // Disambiguated keys: Esc arrives as a sequence, so a lone ESC needs no wait.
    kitty_pushed = true;
    write_all(fd, kKittyPush, sizeof kKittyPush - 1);
    terminal.decoder.set_kitty_keyboard(true);
  }
  return terminal;
}

void write_console(const char* data, std::size_t size) {
  if (console_fd < 0 || size == 0) return;
  screen_touched.store(true);
  write_all(console_fd, data, size);
}

void restore_console() {
  if (console_fd < 0 || restored.exchange(true)) return;
  if (screen_touched.load()) {
    char sequence[64];
    char* out = sequence;
    const char* head = "\x18\x1b[0m\x1b[r\x1b[";
    for (const char* p = head; *p; ++p) *out++ = *p;
    append_number(out, screen.cursor_row() + 1);
    *out++ = ';';
    append_number(out, screen.cursor_column() + 1);
    *out++ = 'H';
    const char* tail = "\x1b[?25h";
    for (const char* p = tail; *p; ++p) *out++ = *p;
    write_all(console_fd, sequence, static_cast<std::size_t>(out - sequence));
  }
  if (kitty_pushed) write_all(console_fd, kKittyPop, sizeof kKittyPop - 1);
  if (termios_saved) tcsetattr(console_fd, TCSADRAIN, &saved_termios);
}

void reenter_raw_mode() {
  if (console_fd < 0) return;
  if (termios_saved) tcsetattr(console_fd, TCSANOW, &raw_termios);
  // Push the keyboard mode again only where the restore popped it: the stack must stay one deep.
  if (restored.exchange(false) && kitty_pushed) {
    write_all(console_fd, kKittyPush, sizeof kKittyPush - 1);
  }
}

void install_signal_handlers() {
  signal(SIGPIPE, SIG_IGN);
  for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) signal(s, on_fatal_signal);
  signal(SIGTSTP, on_stop_signal);
  signal(SIGCONT, on_continue);
}

}  // namespace host::posix
