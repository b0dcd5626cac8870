#include "tests/fake_host/fake_host.h"

#include <chrono>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/host/fault_traps.h"

namespace fake {
namespace {

struct FakeState {
  Config config;
  std::deque<host::Keystroke> script;
  std::deque<host::Keystroke> later;
  std::size_t stdin_at = 0;
  Result result;
  std::vector<Beep> beeps;
  unsigned slept = 0;
  std::string terminal_bytes;
  std::jmp_buf* exit_point = nullptr;
};
FakeState state;

void refill() {
  while (!state.script.empty() && host::key_ring.push(state.script.front())) {
    state.script.pop_front();
  }
}

[[noreturn]] void leave(int status) {
  state.result.status = status;
  std::longjmp(*state.exit_point, 1);
}

}  // namespace

void reset(const Config& config) {
  state = FakeState{};
  state.config = config;
  state.script.assign(config.keys.begin(), config.keys.end());
  state.later.assign(config.later_keys.begin(), config.later_keys.end());
  host::key_ring.clear();
  host::screen.reset(config.columns, config.rows, config.cursor_row, config.cursor_column);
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
  asm volatile("fninit");  // leave the x87 as the test framework expects it
  return state.result;
}

std::string row(int r) {
  std::string text = host::screen.row_text(r - 1);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

const std::vector<Beep>& beeps() { return state.beeps; }
unsigned slept_milliseconds() { return state.slept; }

host::Keystroke key(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  if (byte == 27) return {27, 0x01};
  if (byte == 13) return {13, 0x1C};
  return {byte, 0};
}

host::Keystroke scan_key(std::uint8_t scan, std::uint8_t character) { return {character, scan}; }

}  // namespace fake

// The host services, answered from the script.
namespace host {

bool start() {
  return !fake::state.config.keyboard_fails;
}

bool has_console() { return fake::state.config.console; }

HandleKind handle_kind(int handle) {
  if (handle == 0) return fake::state.config.stdin_kind;
  if (handle == 1 || handle == 2) return fake::state.config.stdout_kind;
  return HandleKind::closed;
}

void write_handle(int handle, std::span<const std::uint8_t> bytes) {
  fake::refill();
  if (handle_kind(handle) == HandleKind::console) {
    screen.teletype(bytes);
    flush_screen();
    return;
  }
  if (handle == 1) fake::state.result.stdout_bytes.append(bytes.begin(), bytes.end());
}

int read_handle(int handle, std::span<std::uint8_t> bytes) {
  if (handle != 0) return -1;
  const std::string& input = fake::state.config.stdin_bytes;
  if (fake::state.stdin_at == input.size() && fake::state.config.stdin_fails_at_end) return -1;
  std::size_t count = 0;
  while (count < bytes.size() && fake::state.stdin_at < input.size()) {
    bytes[count++] = static_cast<std::uint8_t>(input[fake::state.stdin_at++]);
  }
  return static_cast<int>(count);
}

void flush_screen() {
  fake::refill();
  screen.render(fake::state.terminal_bytes);
}

void beep(unsigned frequency_hz, unsigned duration_ms) {
  fake::state.beeps.push_back({frequency_hz, duration_ms});
}

TimeOfDay local_time() {
  fake::refill();
  TimeOfDay& t = fake::state.config.time;
  const TimeOfDay now = t;
  int total = ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths +
              fake::state.config.time_step_hundredths;
  total %= 24 * 60 * 60 * 100;
  t.hundredths = static_cast<std::uint8_t>(total % 100);
  t.second = static_cast<std::uint8_t>(total / 100 % 60);
  t.minute = static_cast<std::uint8_t>(total / 6000 % 60);
  t.hour = static_cast<std::uint8_t>(total / 360000);
  return now;
}

const std::vector<std::string>& environment() { return fake::state.config.environment; }

void sleep_milliseconds(unsigned milliseconds) {
  fake::state.slept += milliseconds;
  fake::refill();
}

void discard_typed_ahead() { key_ring.clear(); }

void wait_for_key() {
  fake::refill();
  if (key_ring.empty() && !fake::state.later.empty()) {
    key_ring.push(fake::state.later.front());
    fake::state.later.pop_front();
  }
  if (key_ring.empty()) fake::leave(-1);
}

bool cpu_has_coprocessor() { return true; }

void exit_process(int status) {
  flush_screen();
  fake::leave(status);
}

}  // namespace host
