#include "platform/host/posix/keyboard_reader.h"

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <new>

#include "platform/host/host.h"

namespace host::posix {
namespace {

// How long a lone ESC or an unfinished sequence waits for the rest before it is taken as it stands.
// Terminals send a key's sequence in one write, so a gap this long means the user pressed Esc.
constexpr int escape_wait_ms = 50;

// The reader's stack: it needs a few kilobytes; the default (8 MB) is what a limited address space
// cannot spare.
constexpr std::size_t reader_stack_bytes = 128 * 1024;

// Counts the discards of typed-ahead keys, so that keys decoded from bytes read before one are
// dropped rather than delivered after it.
std::atomic<unsigned> discards{0};
// The terminal's device-attributes answers seen so far; the restore waits for the next one.
std::atomic<unsigned> answers{0};
// The cursor-position queries sent to the console since the start (see begin_cursor_query).
std::atomic<unsigned> cursor_queries{0};
// Whether the reader thread reads, and which thread it is (a handler may run on it).
std::atomic<bool> reader_running{false};
std::atomic<pthread_t> reader_thread{};

void deliver(std::vector<Keystroke>& keys, KeyRing& ring) {
  for (const Keystroke& key : keys) ring.push(key);  // a full buffer drops the key
  keys.clear();
}

// What a wait of up to `ms` milliseconds (-1: as long as it takes) found first: bytes on `fd` (or
// an end or error to report), the wake fd readable, or neither.
enum class Ready { input, woken, timeout };
Ready wait_ready(int fd, int wake_fd, int ms) {
  for (;;) {
    pollfd p[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};  // a negative fd is left out
    const int ready = ::poll(p, 2, ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0 && (p[1].revents & POLLIN) != 0) return Ready::woken;
    return ready != 0 ? Ready::input : Ready::timeout;  // an error lets the read report it
  }
}

// The terminal is the controlling one and another job has it: reads fail until the program is
// brought back to the foreground.
bool in_background(int fd) {
  const pid_t group = tcgetpgrp(fd);
  return group > 0 && group != getpgrp();
}

// A read found the end of the input: a terminal given back to canonical mode (while the program
// stops) reads an end-of-file character so; a hung-up terminal, a pipe or a file end for good.
bool end_for_good(int fd) {
  termios modes{};
  return tcgetattr(fd, &modes) != 0 || (modes.c_lflag & ICANON) == 0;
}

long monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

struct ReaderStart {
  int fd = -1;
  keyboard::Decoder decoder;
  void (*gone)() = nullptr;
  ReaderWake wake;
};

void* run_reader(void* argument) {
  ReaderStart* start = static_cast<ReaderStart*>(argument);
  reader_thread.store(pthread_self());
  pthread_setname_np(pthread_self(), "keyboard");  // for ps, top and debuggers
  read_keys(start->fd, start->decoder, key_ring, discards, answers, start->wake);
  reader_running.store(false);
  void (*gone)() = start->gone;
  delete start;
  if (gone != nullptr) gone();
  return nullptr;
}

}  // namespace

void read_keys(int fd, keyboard::Decoder& decoder, KeyRing& ring,
               const std::atomic<unsigned>& discards, std::atomic<unsigned>& answers,
               ReaderWake wake) {
  std::vector<Keystroke> keys;
  std::uint8_t buffer[256];
  unsigned held_since = discards.load();
  answers.store(decoder.replies().device_attributes_answers);
  // The cursor-position queries answered or given up so far; until when those counted by
  // `queries_seen` wait for their answers.
  unsigned queries_settled = 0;
  unsigned queries_seen = 0;
  long answer_deadline = -1;
  const auto queries_open = [&] {
    return wake.queries != nullptr ? wake.queries->load() - queries_settled : 0u;
  };
  const auto settle = [&](unsigned count, std::optional<std::pair<int, int>> position) {
    queries_settled += count;
    answer_deadline = -1;
    if (wake.answered != nullptr) wake.answered(queries_settled, position);
  };
  for (;;) {
    if (queries_open() != 0 && answer_deadline < 0) {
      decoder.expect_cursor_report();
      queries_seen = wake.queries->load();
      answer_deadline = monotonic_ms() + wake.answer_limit_ms;
    }
    if (answer_deadline >= 0 && monotonic_ms() >= answer_deadline) {
      settle(queries_seen - queries_settled, std::nullopt);  // a late answer counts as theirs
      continue;
    }
    if (decoder.has_pending() || wake.fd >= 0 || answer_deadline >= 0) {
      int wait = decoder.has_pending() ? escape_wait_ms : -1;
      bool escape_wait = decoder.has_pending();
      if (answer_deadline >= 0) {
        const int left = static_cast<int>(std::max(0L, answer_deadline - monotonic_ms()));
        escape_wait = escape_wait && wait <= left;
        wait = wait < 0 ? left : std::min(wait, left);
      }
      const Ready ready = wait_ready(fd, wake.fd, wait);
      if (ready == Ready::woken) {
        if (wake.woken != nullptr) wake.woken();
        continue;
      }
      if (ready == Ready::timeout) {
        if (escape_wait) {
          decoder.flush_pending(keys);
          if (discards.load() != held_since) keys.clear();  // typed before a discard
          deliver(keys, ring);
        }
        continue;
      }
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      held_since = discards.load();
      // A query counted since the last look was sent before these bytes were read: its answer
      // may be among them.
      const unsigned open = queries_open();
      if (open != 0) decoder.expect_cursor_report();
      const unsigned reports_before = decoder.replies().cursor_reports;
      decoder.feed(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)), keys);
      answers.store(decoder.replies().device_attributes_answers);
      deliver(keys, ring);
      const unsigned reports = decoder.replies().cursor_reports - reports_before;
      if (open != 0 && reports != 0) {
        settle(std::min(open, reports), decoder.replies().cursor_position);
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      wait_ready(fd, -1, -1);
      continue;
    }
    if (n < 0 && errno == EIO && in_background(fd)) {
      // As the terminal would, with the signal held off this thread: the program stops until it
      // is in the foreground again. The pause keeps an orphaned job, which cannot stop, from
      // spinning.
      kill(getpid(), SIGTTIN);
      timespec pause{0, 200 * 1000 * 1000};
      nanosleep(&pause, nullptr);
      continue;
    }
    if (n == 0 && !end_for_good(fd)) continue;
    break;
  }
  decoder.flush_pending(keys);
  deliver(keys, ring);
}

unsigned begin_cursor_query() {
  return cursor_queries.fetch_add(1) + 1;
}

void discard_held_keys() {
  discards.fetch_add(1);
}

unsigned answers_seen() {
  return answers.load();
}

bool reading_elsewhere() {
  return reader_running.load() && !pthread_equal(reader_thread.load(), pthread_self());
}

bool start_keyboard_reader(int fd, keyboard::Decoder decoder, std::vector<Keystroke> typed_ahead,
                           void (*gone)(), ReaderWake wake) {
  deliver(typed_ahead, key_ring);
  wake.queries = &cursor_queries;
  auto* start = new (std::nothrow) ReaderStart{fd, std::move(decoder), gone, wake};
  if (start == nullptr) return false;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(
      &attributes, std::max(reader_stack_bytes, static_cast<std::size_t>(PTHREAD_STACK_MIN)));
  reader_running.store(true);
  answers.store(start->decoder.replies().device_attributes_answers);
  pthread_t thread{};
  const int failed = pthread_create(&thread, &attributes, run_reader, start);
  pthread_attr_destroy(&attributes);
  if (failed != 0) {
    reader_running.store(false);
    delete start;
    return false;
  }
  return true;
}

}  // namespace host::posix
