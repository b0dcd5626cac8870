#include "platform/host/posix/keyboard_reader.h"

#include <errno.h>
#include <unistd.h>

#include <thread>

#include "platform/host/host.h"

namespace host::posix {
namespace {

// Plain bytes as keystrokes: the character with a plausible scan code.
Keystroke keystroke_for(std::uint8_t byte) {
  switch (byte) {
    case 0x00:
      return {0, 0x03};
    case 0x0D:
    case 0x0A:
      return {13, 0x1C};
    case 0x09:
      return {9, 0x0F};
    case 0x08:
    case 0x7F:
      return {8, 0x0E};
    case 0x1B:
      return {27, 0x01};
    default:
      return {byte, 0};
  }
}

void feed(const std::string& bytes) {
  for (char c : bytes) key_ring.push(keystroke_for(static_cast<std::uint8_t>(c)));
}

void read_loop(int fd) {
  char buffer[256];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    feed(std::string(buffer, static_cast<std::size_t>(n)));
  }
}

}  // namespace

void start_keyboard_reader(int fd, const std::string& typed_ahead) {
  feed(typed_ahead);
  std::thread(read_loop, fd).detach();
}

}  // namespace host::posix
