#include "platform/host/posix/keyboard_reader.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <thread>

#include "platform/host/host.h"

namespace host::posix {
namespace {

// How long a lone ESC or an unfinished sequence waits for the rest before it is taken as it stands.
// Terminals send a key's sequence in one write, so a gap this long means the user pressed Esc.
constexpr int escape_wait_ms = 50;

// Counts the discards of typed-ahead keys, so that keys decoded from bytes read before one are
// dropped rather than delivered after it.
std::atomic<unsigned> discards{0};

void deliver(std::vector<Keystroke>& keys, KeyRing& ring) {
  for (const Keystroke& key : keys) ring.push(key);  // a full buffer drops the key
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

}  // namespace

void read_keys(int fd, keyboard::Decoder& decoder, KeyRing& ring,
               const std::atomic<unsigned>& discards) {
  std::vector<Keystroke> keys;
  std::uint8_t buffer[256];
  unsigned held_since = discards.load();
  for (;;) {
    if (decoder.has_pending() && !readable_within(fd, escape_wait_ms)) {
      decoder.flush_pending(keys);
      if (discards.load() != held_since) keys.clear();  // typed before a discard
      deliver(keys, ring);
      continue;
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the terminal is gone
    held_since = discards.load();
    decoder.feed(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)), keys);
    deliver(keys, ring);
  }
  decoder.flush_pending(keys);
  deliver(keys, ring);
}

void discard_held_keys() {
  discards.fetch_add(1);
}

void start_keyboard_reader(int fd, keyboard::Decoder decoder, std::vector<Keystroke> typed_ahead) {
  deliver(typed_ahead, key_ring);
  std::thread([fd, decoder = std::move(decoder)]() mutable {
    read_keys(fd, decoder, key_ring, discards);
  }).detach();
}

}  // namespace host::posix
