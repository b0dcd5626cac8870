#include "tests/fake_host/fake_host.h"

#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/host/cp437.h"
#include "platform/host/fault_traps.h"
#include "platform/host/sequence_writer.h"
#include "tests/fake_host/processor.h"

namespace fake {
namespace {

// The terminal the program's flushes go to: libvterm, with its margins dropped on a resize as
// terminals drop them.
class Terminal {
 public:
  Terminal() = default;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal() { close(); }

  void open(int columns, int rows) {
    close();
    columns_ = columns;
    rows_ = rows;
    vt_ = vterm_new(rows_, columns_);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  void feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    char answers[256];
    while (vterm_output_read(vt_, answers, sizeof answers) > 0) {
    }
  }
  void resize(int columns, int rows) {
    const auto [row, column] = cursor();
    const host::TerminalSize size =
        host::terminal_size(static_cast<unsigned>(columns), static_cast<unsigned>(rows));
    columns_ = size.columns;
    rows_ = size.rows;
    vterm_set_size(vt_, rows_, columns_);
    feed("\x1b[r");
    move_cursor(std::min(row, rows_) - 1, std::min(column, columns_) - 1);
  }
  void move_cursor(int row, int column) {
    char buffer[32];
    host::SequenceWriter writer(buffer);
    writer.cursor_position(row, column);
    feed(writer.view());
  }
  std::string row_text(int row) const {
    std::string text;
    if (row < 1 || row > rows_) return text;
    for (int column = 0; column < columns_; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
      if (cell.chars[0] == static_cast<std::uint32_t>(-1)) continue;  // a wide glyph's right half
      host::append_utf8(text, cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  std::pair<int, int> cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
    return {position.row + 1, position.col + 1};
  }
  int columns() const { return columns_; }
  int rows() const { return rows_; }

 private:
  void close() {
    if (vt_ != nullptr) vterm_free(vt_);
    vt_ = nullptr;
  }
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int columns_ = 80;
  int rows_ = 25;
};

struct FakeState {
  Config config;
  std::deque<host::Keystroke> script;
  std::deque<Later> later;
  std::deque<host::Keystroke> at_clock;
  std::size_t stdin_at = 0;
  Result result;
  std::vector<Beep> beeps;
  unsigned slept = 0;
  std::vector<std::string> flushes;
  std::jmp_buf* exit_point = nullptr;
};
FakeState state;
Terminal terminal;

void refill() {
  while (!state.script.empty() && host::key_ring.push(state.script.front())) {
    state.script.pop_front();
  }
}

[[noreturn]] void leave(int status) {
  state.result.status = status;
  std::longjmp(*state.exit_point, 1);
}

void send(const std::string& bytes) {
  terminal.feed(bytes);
}

void flush(host::RenderScope scope = host::RenderScope::all) {
  refill();
  host::screen_events.apply(host::screen, host::terminal_image, [] {
    return std::optional(host::TerminalSize{terminal.columns(), terminal.rows()});
  });
  if (!host::pending(host::screen, host::terminal_image, scope)) return;
  std::string out;
  host::render(host::screen, host::terminal_image, out, scope);
  state.flushes.push_back(out);
  send(out);
}

// What the POSIX host's stop and continue write around the time another program has the terminal.
void stop_and_draw(const std::string& drawn_meanwhile) {
  const host::TerminalView view = host::terminal_view(host::screen, host::terminal_image);
  char buffer[64];
  host::SequenceWriter restore(buffer);
  restore.text(host::sequence::reset_attributes).text(host::sequence::full_scroll_region);
  restore.cursor_position(view.cursor_row, view.cursor_column).text(host::sequence::show_cursor);
  send(std::string(restore.view()));
  send(drawn_meanwhile);
  host::SequenceWriter resume(buffer);
  if (view.has_region) resume.scroll_region(view.region_top, view.region_bottom);
  if (!view.cursor_visible) resume.text(host::sequence::hide_cursor);
  resume.cursor_position(view.cursor_row, view.cursor_column);
  send(std::string(resume.view()));
  host::screen_events.note_resume();
}

}  // namespace

Later resize(int columns, int rows) {
  Later later;
  later.columns = columns;
  later.rows = rows;
  return later;
}

Later stop_and_continue(std::string drawn_meanwhile) {
  Later later;
  later.stopped = true;
  later.drawn_while_stopped = std::move(drawn_meanwhile);
  return later;
}

Later look(std::function<void()> check) {
  Later later;
  later.look = std::move(check);
  return later;
}

void reset(const Config& config) {
  state = FakeState{};
  state.config = config;
  state.script.assign(config.keys.begin(), config.keys.end());
  state.later.assign(config.later.begin(), config.later.end());
  state.later.insert(state.later.end(), config.later_keys.begin(), config.later_keys.end());
  state.at_clock.assign(config.keys_at_clock.begin(), config.keys_at_clock.end());
  host::key_ring.clear();
  host::screen_events.take_resize();
  host::screen_events.take_resume();
  // The terminal reports the config's size; the host takes it as it takes any terminal's.
  const host::TerminalSize size = host::terminal_size(static_cast<unsigned>(config.columns),
                                                      static_cast<unsigned>(config.rows));
  terminal.open(size.columns, size.rows);
  terminal.feed(config.terminal_text);
  terminal.move_cursor(config.cursor_row, config.cursor_column);
  host::start_screen(host::screen, host::terminal_image, size.columns, size.rows,
                     config.cursor_row, config.cursor_column);
  host::clear_fault_handlers();
  refill();
}

// Ends the test process if a program spins for a key that the script never gives.
class Watchdog {
 public:
  Watchdog()
      : thread_([this] {
          std::unique_lock lock(mutex_);
          if (!done_cv_.wait_for(lock, std::chrono::seconds(30), [this] { return done_; })) {
            std::fputs("fake host: the program ran for 30 s without ending\n", stderr);
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

Result run(const std::function<void()>& program) {
  Watchdog watchdog;
  std::jmp_buf exit_point;
  state.exit_point = &exit_point;
  if (setjmp(exit_point) == 0) {
    program();
    state.result.status = -2;  // returned, which a program never does
  }
  state.exit_point = nullptr;
  host::clear_fault_handlers();
  reset_processor();
  return state.result;
}

std::string row(int r) {
  return terminal.row_text(r);
}
std::pair<int, int> cursor() {
  return terminal.cursor();
}

const std::vector<std::string>& flushes() {
  return state.flushes;
}
const std::vector<Beep>& beeps() {
  return state.beeps;
}
unsigned slept_milliseconds() {
  return state.slept;
}

host::Keystroke key(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  if (byte == 27) return {27, 0x01};
  if (byte == 13) return {13, 0x1C};
  return {byte, 0};
}

host::Keystroke scan_key(std::uint8_t scan, std::uint8_t character) {
  return {character, scan};
}

}  // namespace fake

// The host services, answered from the script.
namespace host {

bool start() {
  return !fake::state.config.keyboard_fails;
}

bool has_console() {
  return fake::state.config.console;
}

HandleKind handle_kind(int handle) {
  if (handle == 0) return fake::state.config.stdin_kind;
  if (handle == 1 || handle == 2) return fake::state.config.stdout_kind;
  return HandleKind::closed;
}

// One thread: no repaint runs beside the program, and flushes leave the model unparked.
void unpark_screen() {
  screen_parked.store(false);
}

void write_handle(int handle, std::span<const std::uint8_t> bytes) {
  fake::refill();
  if (handle_kind(handle) == HandleKind::console) {
    claim_screen();
    screen.teletype(bytes);
    return;
  }
  if (handle == 1) fake::state.result.stdout_bytes.append(bytes.begin(), bytes.end());
}

int read_handle(int handle, std::span<std::uint8_t> bytes) {
  if (handle != 0) return -1;
  const std::string& input = fake::state.config.stdin_bytes;
  if (fake::state.stdin_at == input.size() && fake::state.config.stdin_fails_at_end) return -1;
  std::size_t count = 0;
  fake::flush();
  while (count < bytes.size() && fake::state.stdin_at < input.size()) {
    bytes[count++] = static_cast<std::uint8_t>(input[fake::state.stdin_at++]);
  }
  return static_cast<int>(count);
}

void beep(unsigned frequency_hz, unsigned duration_ms) {
  fake::state.beeps.push_back({frequency_hz, duration_ms});
}

TimeOfDay local_time() {
  fake::flush();
  TimeOfDay& t = fake::state.config.time;
  const TimeOfDay now = t;
  int total = ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths +
              fake::state.config.time_step_hundredths;
  total %= 24 * 60 * 60 * 100;
  t.hundredths = static_cast<std::uint8_t>(total % 100);
  t.second = static_cast<std::uint8_t>(total / 100 % 60);
  t.minute = static_cast<std::uint8_t>(total / 6000 % 60);
  t.hour = static_cast<std::uint8_t>(total / 360000);
  if (!fake::state.at_clock.empty()) {
    key_ring.push(fake::state.at_clock.front());
    fake::state.at_clock.pop_front();
  }
  return now;
}

const std::vector<std::string>& environment() {
  return fake::state.config.environment;
}

void sleep_milliseconds(unsigned milliseconds) {
  fake::flush();
  fake::state.slept += milliseconds;
  fake::refill();
}

void discard_typed_ahead() {
  key_ring.clear();
}

void wait_for_key() {
  for (;;) {
    fake::flush();
    if (!key_ring.empty()) return;
    if (fake::state.later.empty()) fake::leave(-1);
    const fake::Later next = fake::state.later.front();
    fake::state.later.pop_front();
    if (next.typed) {
      key_ring.push(next.key);
    } else if (next.columns > 0) {
      fake::terminal.resize(next.columns, next.rows);
      screen_events.note_resize();
    } else if (next.stopped) {
      fake::stop_and_draw(next.drawn_while_stopped);
    } else if (next.look) {
      next.look();
    }
  }
}

void exit_process(int status) {
  fake::flush(RenderScope::before_restore);
  {
    // The restore: the terminal's modes as the console's shutdown left them.
    std::string restore;
    render(screen, terminal_image, restore);
    fake::send(restore);
  }
  fake::leave(status);
}

}  // namespace host
