#include "platform/host/posix/keyboard_reader.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/host/host.h"

namespace host::posix {
namespace {

// How long a lone ESC or an unfinished sequence waits for the rest before it is taken as it stands.
// Terminals send a key's sequence in one write, so a gap this long means the user pressed Esc.
constexpr int kEscapeWaitMs = 50;

// Counts the discards of typed-ahead keys, so that keys decoded from bytes read before one are
// dropped rather than delivered after it.
std::atomic<unsigned> discards{0};

void deliver(std::vector<Keystroke>& keys) {
  for (const Keystroke& key : keys) key_ring.push(key);  // a full buffer drops the key
  keys.clear();
}

// True when `fd` has bytes within `ms` milliseconds.
bool readable_within(int fd, int ms) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, ms);
    if (ready < 0 && errno == EINTR) continue;
    return ready != 0;  // an error lets the read report it
  }
}

void read_loop(int fd, KeyboardDecoder decoder) {
  std::vector<Keystroke> keys;
  std::uint8_t buffer[256];
  unsigned held_since = discards.load();
  for (;;) {
    if (decoder.has_pending() && !readable_within(fd, kEscapeWaitMs)) {
      decoder.flush_pending(keys);
      if (discards.load() != held_since) keys.clear();  // typed before a discard
      deliver(keys);
      continue;
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the terminal is gone
    held_since = discards.load();
    decoder.feed(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)), keys);
    deliver(keys);
  }
  decoder.flush_pending(keys);
  deliver(keys);
}

}  // namespace

void discard_held_keys() { discards.fetch_add(1); }

void start_keyboard_reader(int fd, KeyboardDecoder decoder, std::vector<Keystroke> typed_ahead) {
  deliver(typed_ahead);
  std::thread(read_loop, fd, std::move(decoder)).detach();
}

}  // namespace host::posix
