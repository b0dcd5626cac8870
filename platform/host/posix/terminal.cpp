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
#include <cstring>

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
// Counts the restores and resumes: a flush that a stop or continue interrupted gives up the rest.
std::atomic<unsigned> console_changes{0};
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
constexpr char cursor_query[] = "\x1b[6n";
// Whether a resume starts with the cursor query, and the number of the last one's (0: none).
std::atomic<bool> cursor_asked_on_resume{false};
std::atomic<unsigned> resume_asked{0};

// How long the start-up waits for the terminal's answers. Every terminal answers the device
// attributes, last, which ends the wait; one that answers nothing (a link that drops the queries)
// costs this much, and the program then starts on the bottom row (open_console), which keeps all
// that the terminal shows above it.
constexpr long startup_answer_limit_ms = 750;

// The DEC private modes the program sets while it runs, where the terminal reports them reset:
// 1036, meta sends escape, makes xterm send Alt-x as ESC x instead of x with the eighth bit set.
// Each goes back to reset at every exit and stop, and is set again on a continue.
constexpr int program_modes[] = {1036};

// What the keyboard's set-up sends on a continue (the modes, the kitty keyboard protocol's push)
// and takes back at a stop or exit; written once at start-up, before `keyboard_sizes_ready`.
char keyboard_on[48] = {};
char keyboard_off[48] = {};
std::size_t keyboard_on_size = 0;
std::size_t keyboard_off_size = 0;
std::atomic<bool> keyboard_sizes_ready{false};

std::string_view keyboard_on_sequence() {
  return keyboard_sizes_ready.load() ? std::string_view(keyboard_on, keyboard_on_size)
                                     : std::string_view();
}
std::string_view keyboard_off_sequence() {
  return keyboard_sizes_ready.load() ? std::string_view(keyboard_off, keyboard_off_size)
                                     : std::string_view();
}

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
  long deadline = startup_answer_limit_ms;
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
std::atomic<bool> exiting{false};

void prepare(const TerminalView& view, Prepared& p) {
  SequenceWriter restore(p.restore);
  restore.text(sequence::cancel)
      .text(sequence::reset_attributes)
      .text(sequence::full_scroll_region);
  restore.cursor_position(view.cursor_row, view.cursor_column);
  restore.text(keyboard_off_sequence());
  restore.text(sequence::show_cursor);
  p.restore_size = restore.size();

  SequenceWriter resume(p.resume);
  if (view.has_region) resume.scroll_region(view.region_top, view.region_bottom);
  if (!view.cursor_visible) resume.text(sequence::hide_cursor);
  // After DECSTBM, which homes the cursor.
  resume.cursor_position(view.cursor_row, view.cursor_column);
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

// The flush's write: every byte, waiting for room with `wait_mask` in force (the stop and continue
// signals let in on the program's thread) and looking again every 100 ms. False when a restore or
// resume came meanwhile: the rest is dropped, and the screen is drawn again.
bool write_until_change(const char* data, std::size_t size, const sigset_t& wait_mask) {
  const unsigned changes = console_changes.load();
  while (size > 0) {
    const ssize_t n = ::write(console_fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{console_fd, POLLOUT, 0};
      const timespec look_again{0, 100 * 1000 * 1000};
      ::ppoll(&p, 1, &look_again, &wait_mask);
      if (console_changes.load() != changes) return false;
      continue;
    }
    return true;  // a terminal gone: the rest is lost
  }
  return true;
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
  // The kitty keyboard flags, the cursor position, the modes (DECRQM), and the device attributes,
  // which every terminal answers, last.
  char queries[96];
  SequenceWriter ask(queries);
  ask.text("\x1b[?u\x1b[6n");
  for (const int mode : program_modes) ask.request_dec_mode(mode);
  ask.text(device_attributes_query);
  write_all(fd, queries, ask.size());
  read_startup_replies(terminal);
  const keyboard::TerminalReplies& replies = terminal.decoder.replies();
  terminal_answers = replies.device_attributes;

  SequenceWriter on(keyboard_on);
  SequenceWriter off(keyboard_off);
  for (const int mode : program_modes) {
    // Only a mode the terminal reports reset: one it lacks, keeps set, or does not report stays.
    if (replies.mode_state(mode) != 2) continue;
    on.dec_mode(mode, true);
    off.dec_mode(mode, false);
  }
  if (replies.kitty_flags) {
    // Disambiguated keys: Esc, Alt and Ctrl with a key, and the keypad arrive as CSI u.
    on.text(sequence::push_keyboard_mode);
    off.text(sequence::pop_keyboard_mode);
  }
  keyboard_on_size = on.size();
  keyboard_off_size = off.size();
  // The restore takes back the modes of what is sent below, even if it is cut short.
  keyboard_sizes_ready.store(true);
  write_all(fd, keyboard_on_sequence());
}

bool write_console(const char* data, std::size_t size, const sigset_t& wait_mask) {
  if (console_fd < 0 || size == 0) return true;
  console_writer.store(pthread_self());
  console_writing.store(true);
  bool whole = true;
  if (!console_held.load()) {
    screen_touched.store(true);
    whole = write_until_change(data, size, wait_mask);
  }
  console_writing.store(false);
  return whole;
}

void screen_sent(const TerminalView& view) {
  const int next = 1 - active.load();
  prepare(view, prepared[next]);
  active.store(next);
}

void restore_console() {
  if (console_fd < 0 || restored.exchange(true)) return;
  console_changes.fetch_add(1);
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
  } else {
    restore = keyboard_off_sequence();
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

void resume_console() {
  if (console_fd < 0 || exiting.load() || !in_foreground()) return;
  // A stop that comes meanwhile waits for the resume to end, then restores what it took.
  sigset_t stops;
  sigemptyset(&stops);
  for (const int s : {SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&stops, s);
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, &stops, &mask);
  if (termios_saved) tcsetattr(console_fd, TCSANOW, &raw_termios);
  const long deadline = now_ms() + restore_write_limit_ms;
  // The keyboard's modes only where the restore took them back: the kitty protocol's push is a
  // stack, and a continue may follow a SIGSTOP, which restores nothing. Cleared first: a restore
  // that follows, however soon, puts back what this takes.
  const bool taken_back = restored.exchange(false);
  console_changes.fetch_add(1);
  char bytes[sizeof cursor_query + sizeof Prepared::resume + sizeof keyboard_on];
  SequenceWriter resume(bytes);
  unsigned asked = 0;
  if (screen_touched.load()) {
    // Where the shell left the cursor, asked before the resume moves it: the keyboard reader
    // takes the answer, counted before it can arrive.
    if (cursor_asked_on_resume.load()) {
      asked = begin_cursor_query();
      resume.text({cursor_query, sizeof cursor_query - 1});
    }
    const Prepared& p = prepared[active.load()];
    resume.text({p.resume, p.resume_size});
  }
  if (taken_back) resume.text(keyboard_on_sequence());
  resume_asked.store(asked);
  write_until(console_fd, resume.view(), deadline);
  console_held.store(false);
  // The one place the note is taken that the terminal may have been changed behind the program's
  // back: the screen is drawn again at the next output.
  host::screen_events.note_resume();
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
}

void ask_cursor_on_resume() {
  cursor_asked_on_resume.store(true);
}

unsigned resume_query() {
  return resume_asked.load();
}

bool console_restored() {
  return restored.load();
}

void begin_exit() {
  exiting.store(true);
}

}  // namespace host::posix
