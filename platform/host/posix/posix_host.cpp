// The POSIX host: the console terminal, the standard handles, the clock, the environment and the
// process exit, for the real programs.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/host/host.h"
#include "platform/host/posix/keyboard_reader.h"
#include "platform/host/posix/signals.h"
#include "platform/host/posix/terminal.h"

extern char** environ;

namespace host {
namespace {

struct HostState {
  bool started = false;
  bool keyboard_started = true;
  posix::Terminal terminal;
  HandleKind kinds[3] = {HandleKind::closed, HandleKind::closed, HandleKind::closed};
  std::vector<std::string> environment;
};
HostState state;

HandleKind classify(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return HandleKind::closed;
  if (S_ISREG(info.st_mode)) return HandleKind::file;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return HandleKind::pipe;
  if (!S_ISCHR(info.st_mode)) return HandleKind::file;
  if (state.terminal.fd >= 0) {
    // The console is the session's terminal: the same device, or (the console having been opened as
    // /dev/tty) the controlling terminal reached through another name.
    struct stat console {};
    if (fstat(state.terminal.fd, &console) == 0 && console.st_rdev == info.st_rdev) {
      return HandleKind::console;
    }
    if (::isatty(fd) && tcgetsid(fd) == getsid(0)) return HandleKind::console;
  }
  struct stat null_device {};
  if (stat("/dev/null", &null_device) == 0 && null_device.st_rdev == info.st_rdev) {
    return HandleKind::null_device;
  }
  return HandleKind::character_device;
}

// Taken by every flush, on the program's thread or the keyboard reader's; the counting loop never
// takes it.
std::mutex screen_lock;
// The keyboard reader's poll wakes on this pipe when a resize or continue is noted.
int wake_pipe[2] = {-1, -1};

// Async-signal-safe: one byte into the pipe (a full pipe has a wake waiting already).
void wake_reader() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake_pipe[1], &byte, 1);
}

// After a resize the reader asks the terminal where its cursor went (CSI 6n), which tells where the
// program's area went (see resize_terminal); a resume asks where the shell left it (see
// continued_at). The reader waits for an answer this long at most: as long as the start-up waits
// for its answers, so that a busy machine's late answer still counts.
constexpr int cursor_answer_limit_ms = 750;
constexpr char cursor_query[] = "\x1b[6n";

// The queries' state, guarded by screen_lock. Queries are numbered in the order they are sent
// (begin_cursor_query), and the reader settles them in that order.
struct CursorQuery {
  bool can_ask = false;       // the reader reads the console; the terminal answered at start-up
  unsigned resize_asked = 0;  // the query sent for the noted resize; 0: none yet
  unsigned settled = 0;       // the last query answered or given up, and its answer
  std::optional<CursorAnswer> answer;
  Rewrap rewrap = Rewrap::unknown;
};
CursorQuery query;
std::condition_variable query_settled;

// Whether a noted resize is to be laid out where the terminal's answer says: not after a continue
// (the resume moved the cursor) nor while the terminal is another job's.
bool resize_wants_answer() {
  if (!query.can_ask || !screen_events.resize_noted() || screen_events.resume_noted() ||
      !terminal_image.drawn || posix::console_restored()) {
    return false;
  }
  const std::optional<TerminalSize> size = posix::console_size();
  return size && (size->columns != terminal_image.columns() || size->rows != terminal_image.rows());
}

// The query whose answer goes with what is noted, 0 for none: after a continue the one its resume
// sent first, else a resize's.
unsigned noted_query() {
  if (screen_events.resume_noted()) {
    return query.can_ask && !posix::console_restored() ? posix::resume_query() : 0;
  }
  return resize_wants_answer() ? query.resize_asked : 0;
}

// Whether what is noted waits for the terminal's answer before it is applied: the resize's query
// still to be sent, or a query not yet settled.
bool awaits_answer() {
  if (resize_wants_answer() && query.resize_asked == 0) return true;
  const unsigned asked = noted_query();
  return asked != 0 && query.settled < asked;
}

// What the environment tells of the terminal's lines on a change of width: the multiplexers and
// kitty rewrap them, xterm does not. The innermost terminal counts, so the multiplexers first.
Rewrap rewrap_from_environment() {
  if (std::getenv("TMUX") != nullptr || std::getenv("STY") != nullptr ||
      std::getenv("KITTY_WINDOW_ID") != nullptr) {
    return Rewrap::yes;
  }
  if (std::getenv("XTERM_VERSION") != nullptr) return Rewrap::no;
  return Rewrap::unknown;
}

// Sends the screen's changes in one write; nothing when there are none. With screen_lock held
// (`lock`), on the program's thread: a resize or continue noted first waits for the reader to
// settle its query.
void flush_locked(std::unique_lock<std::mutex>& lock, RenderScope scope, bool on_reader = false) {
  for (;;) {
    if (!on_reader && awaits_answer()) {
      // Not settled in time (no reader to send the query): applied without the answer.
      query_settled.wait_for(lock, std::chrono::milliseconds(cursor_answer_limit_ms + 100),
                             [] { return !awaits_answer(); });
    }
    if (screen_events.any()) {
      const unsigned asked = noted_query();
      std::optional<CursorAnswer> answer;
      if (asked != 0 && query.settled == asked) answer = query.answer;
      screen_events.apply(screen, terminal_image, posix::console_size, answer, query.rewrap);
      query.resize_asked = 0;
    }
    if (!pending(screen, terminal_image, scope)) return;
    // A resume never lands inside a flush but while its write waits for room, which then gives up
    // the rest: the screen is drawn again at once. An ending signal may: the restore, prepared
    // before the write, then leaves the cursor below all that the flush writes.
    const posix::SignalBlock block(posix::SignalBlock::Which::stop_and_continue);
    static std::string out;
    out.clear();
    render(screen, terminal_image, out, scope);
    posix::screen_sent(terminal_view(screen, terminal_image));
    if (posix::write_console(out.data(), out.size(), block.before())) return;
  }
}

// The program's flush: the model then stands still until the program's next change of it, and the
// reader may draw it meanwhile.
void flush_screen(RenderScope scope = RenderScope::all) {
  std::unique_lock lock(screen_lock);
  flush_locked(lock, scope);
  screen_parked.store(true, std::memory_order_release);
}

// On the keyboard reader's thread, woken by a noted resize or continue: the repaint at once, while
// the program leaves the model alone (in a run, or in a wait); else the program's next flush
// makes it. A resize first has the terminal asked where the cursor went, and a continue waits for
// the answer its resume asked for: the reader's answer then brings the repaint.
void repaint_from_reader() {
  char bytes[16];
  while (::read(wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
  std::unique_lock lock(screen_lock);
  if (resize_wants_answer() && query.resize_asked == 0) {
    const posix::SignalBlock block(posix::SignalBlock::Which::stop_and_continue);
    query.resize_asked = posix::begin_cursor_query();
    posix::write_console(cursor_query, sizeof cursor_query - 1, block.before());
  }
  if (awaits_answer()) return;
  if (screen_parked.load(std::memory_order_acquire)) flush_locked(lock, RenderScope::all, true);
}

// On the reader's thread: the answer to the query numbered `asked` (1-based row and column), or
// none in time. What waited for it is then applied, at once where the program leaves the model
// alone. An answer may come before the wake of the continue whose resume asked for it: it is kept
// for it.
void cursor_answered(unsigned asked, std::optional<std::pair<int, int>> position) {
  std::unique_lock lock(screen_lock);
  query.settled = asked;
  query.answer.reset();
  if (position) query.answer = CursorAnswer{position->first - 1, position->second - 1};
  query_settled.notify_all();
  if (!awaits_answer() && screen_parked.load(std::memory_order_acquire)) {
    flush_locked(lock, RenderScope::all, true);
  }
}

}  // namespace

bool start() {
  if (state.started) return state.keyboard_started;
  state.started = true;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    state.environment.emplace_back(*entry);
  }
  state.terminal = posix::open_console();
  for (int fd = 0; fd < 3; ++fd) state.kinds[fd] = classify(fd);
  // Before the terminal is taken: from here on every way out restores it.
  posix::install_signal_handlers(state.kinds[1] == HandleKind::console);
  if (state.kinds[0] == HandleKind::console || state.kinds[1] == HandleKind::console) {
    posix::take_console(state.terminal);
  }
  start_screen(screen, terminal_image, state.terminal.columns, state.terminal.rows,
               state.terminal.cursor_row, state.terminal.cursor_column);
  if (state.terminal.fd >= 0 && state.kinds[0] == HandleKind::console) {
    // The reader thread keeps the table's signals blocked, but for its own memory faults: their
    // handlers run on this thread.
    const posix::SignalBlock block(posix::SignalBlock::Which::all_but_memory_faults);
    const bool can_wake = ::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) == 0;
    const bool answers_cursor = state.terminal.decoder.replies().cursor_position.has_value();
    posix::ReaderWake wake;
    if (can_wake) wake = {wake_pipe[0], repaint_from_reader, cursor_answered};
    wake.answer_limit_ms = cursor_answer_limit_ms;
    state.keyboard_started = posix::start_keyboard_reader(
        state.terminal.fd, std::move(state.terminal.decoder), std::move(state.terminal.typed_ahead),
        posix::end_as_hang_up, wake);
    if (state.keyboard_started && can_wake) {
      const std::lock_guard lock(screen_lock);
      query.can_ask = answers_cursor;
      if (answers_cursor) posix::ask_cursor_on_resume();
      query.rewrap = rewrap_from_environment();
      screen_events.set_waker(wake_reader);
    }
  }
  return state.keyboard_started;
}

bool has_console() { return state.terminal.fd >= 0; }

void unpark_screen() {
  const std::lock_guard lock(screen_lock);
  screen_parked.store(false, std::memory_order_relaxed);
}

HandleKind handle_kind(int handle) {
  if (handle >= 0 && handle < 3) return state.kinds[handle];
  return classify(handle);
}

void write_handle(int handle, std::span<const std::uint8_t> bytes) {
  if (handle_kind(handle) == HandleKind::console) {
    claim_screen();
    screen.teletype(bytes);
    return;
  }
  posix::write_all(handle, bytes.data(), bytes.size());
}

int read_handle(int handle, std::span<std::uint8_t> bytes) {
  flush_screen();  // the read may wait
  for (;;) {
    const ssize_t n = ::read(handle, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{handle, POLLIN, 0};
      ::poll(&p, 1, -1);
      continue;
    }
    return n < 0 ? -1 : static_cast<int>(n);
  }
}

void beep(unsigned /*frequency_hz*/, unsigned /*duration_ms*/) {
  claim_screen();
  screen.ring_bell();
}

TimeOfDay local_time() {
  flush_screen();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return TimeOfDay{static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
                   static_cast<std::uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
                   static_cast<std::uint8_t>(now.tv_nsec / 10000000)};
}

const std::vector<std::string>& environment() { return state.environment; }

void sleep_milliseconds(unsigned milliseconds) {
  flush_screen();
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  timespec delay{static_cast<time_t>(milliseconds / 1000),
                 static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
  }
}

void discard_typed_ahead() {
  posix::discard_held_keys();
  if (state.terminal.fd >= 0) tcflush(state.terminal.fd, TCIFLUSH);
  key_ring.clear();
}

void wait_for_key() {
  for (;;) {
    flush_screen();
    if (!key_ring.empty()) return;
    key_ring.wait_nonempty();  // a key, or a resize or continue to draw
  }
}

void exit_process(int status) {
  // The cells now; the scroll region, the cursor and its visibility come with the restore. A
  // terminal that stops reading may hold this write: an ending signal still ends the process.
  flush_screen(RenderScope::before_restore);
  claim_screen();  // no repaint after the last flush: the restore follows it
  // From here no signal ends the process before the restore is done and the status given.
  const posix::SignalBlock block(posix::SignalBlock::Which::all);
  posix::screen_sent(terminal_view(screen, terminal_image));
  posix::begin_exit();
  posix::restore_console();
  _exit(status);
}

}  // namespace host
