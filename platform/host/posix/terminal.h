#pragma once
// The POSIX host's console terminal: found once at start, taken into raw mode, and restored exactly
// on every way out of the process.

#include <signal.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/keyboard_decoder.h"

#include "platform/host/screen.h"

namespace host::posix {

struct Terminal {
  int fd = -1;  // the console, or -1 without a terminal
  int columns = 80;
  int rows = 25;
  int cursor_row = 24;  // 0-based, from the cursor position report
  int cursor_column = 0;
  // Keys typed while the terminal answered the start-up queries, in order, and the decoder that read
  // them, holding whatever key was still unfinished.
  std::vector<Keystroke> typed_ahead;
  KeyboardDecoder decoder;
};

// Finds the console and its size.
Terminal open_console();
// The console's size now (host::terminal_size of what it reports); nothing without a console or an
// answer.
std::optional<TerminalSize> console_size();

// Takes the console over for the program's screen or keyboard: raw mode, then the cursor position
// (and the keyboard protocol) asked of the terminal. Not called when the program uses neither, so that
// a run with both standard handles redirected leaves the terminal alone.
void take_console(Terminal& terminal);

// Writes every byte to the file descriptor, retrying interrupted calls and partial writes; an error
// loses the rest. Async-signal-safe.
void write_all(int fd, const void* data, std::size_t size);
inline void write_all(int fd, std::string_view bytes) { write_all(fd, bytes.data(), bytes.size()); }

// Writes all bytes to the console (no-op without one).
void write_console(const char* data, std::size_t size);

// After every flush, with the screen as the terminal now shows it: prepares the two sequences that
// a signal handler writes, the restore (CAN, SGR 0, full scroll region, the cursor at its place and
// shown) and the resume (the scroll region, the hidden cursor and its place back). A continue also
// has the screen drawn again (host::screen_events).
void screen_sent(const Screen& screen);

// Puts the terminal back as found: the prepared restore, then the saved termios. Idempotent and
// async-signal-safe.
void restore_console();

// The process is ending: a later SIGCONT no longer takes the terminal back.
void begin_exit();

// Installs the handlers for every way out: SIGTERM, SIGHUP, SIGINT, SIGQUIT restore and die of the
// signal; SIGTSTP restores and stops, and on continuing takes raw mode and the screen back, as
// SIGCONT does after a SIGSTOP; crashes (SIGSEGV, SIGBUS, SIGILL, SIGABRT, SIGFPE not taken by the
// traps, std::terminate) restore and die. SIGPIPE is ignored. SIGWINCH is noted for the screen.
void install_signal_handlers();

// Holds the terminal signals off the calling thread while a flush is written, or for good on a
// thread started meanwhile (it inherits the mask), so that the handlers always run on the main
// thread and never inside a half-written flush.
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t saved_{};  // the previous mask
};

}  // namespace host::posix
