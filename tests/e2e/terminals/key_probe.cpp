// The keystrokes a real terminal's keys become: the POSIX host takes the terminal as the programs do
// (raw mode, the start-up queries, the modes it sets) and writes each keystroke the keyboard reader
// delivers, as "character/scan" in hex, one a line, to the file named first. "ready" comes first;
// the keystroke of q (71/10) ends the probe, through the host's exit and its restore. A second
// argument "enhanced" gives the 101-key keyboard's keystrokes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/host/host.h"
#include "platform/host/key_ring.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const int out = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (out < 0) return 2;
  host::settings.enhanced_keyboard = argc > 2 && std::strcmp(argv[2], "enhanced") == 0;
  if (!host::start()) return 2;
  const auto line = [out](const char* text) {
    if (::write(out, text, std::strlen(text)) < 0) host::exit_process(2);
  };
  line("ready\n");
  for (;;) {
    host::wait_for_key();
    const auto key = host::key_ring.pop();
    if (!key) continue;
    char text[16];
    std::snprintf(text, sizeof text, "%02X/%02X\n", key->character, key->scan);
    line(text);
    if (key->character == 'q' && key->scan == 0x10) host::exit_process(0);
  }
}
