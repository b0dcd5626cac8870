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
constexpr int kEscapeWaitMs = 50;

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
  for (;;) {
    if (decoder.has_pending() && !readable_within(fd, kEscapeWaitMs)) {
      decoder.flush_pending(keys);
      deliver(keys);
      continue;
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the terminal is gone
    decoder.feed(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)), keys);
    deliver(keys);
  }
  decoder.flush_pending(keys);
  deliver(keys);
}

}  // namespace

void start_keyboard_reader(int fd, KeyboardDecoder decoder, std::vector<Keystroke> typed_ahead) {
  deliver(typed_ahead);
  std::thread(read_loop, fd, std::move(decoder)).detach();
}

}  // namespace host::posix
