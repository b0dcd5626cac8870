// tcgetsid for programs run under qemu-user 7.2, preloaded into them by the end-to-end tests of a
// cross build: that qemu does not copy TIOCGSID's answer back to the program, so glibc's tcgetsid
// returns garbage, and a program would not know its own terminal. The foreground process group is
// given only to the terminal that controls the caller (Linux), whose session is then the caller's.
#include <termios.h>
#include <unistd.h>

extern "C" pid_t tcgetsid(int fd) {
  return tcgetpgrp(fd) < 0 ? -1 : getsid(0);
}
