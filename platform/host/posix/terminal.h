#pragma once
// The POSIX host's console terminal: found once at start, taken into raw mode, and restored exactly
// on every way out of the process, signals included.

#include <signal.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/keyboard/decoder.h"
#include "platform/host/screen_encoder.h"

namespace host::posix {

struct Terminal {
  int fd = -1;  // the console, or -1 without a terminal
  int columns = 80;
  int rows = 25;
  int cursor_row = 24;  // 0-based, from the cursor position report
  int cursor_column = 0;
  // Keys typed while the terminal answered the start-up queries, in order, and the decoder that
  // read them, holding whatever key was still unfinished.
  std::vector<Keystroke> typed_ahead;
  keyboard::Decoder decoder;
};

// Finds the console and its size: the controlling terminal, else a terminal on standard input or
// output. It is opened anew, non-blocking, so that its flags are the program's own and a write to a
// terminal that stops reading can be given up.
Terminal open_console();
// The console's size now (host::terminal_size of what it reports); nothing without a console or an
// answer.
std::optional<TerminalSize> console_size();

// Takes the console over for the program's screen or keyboard: raw mode, then the cursor position,
// the keyboard protocol and Alt as an ESC prefix (xterm's meta-sends-escape, where it is off) asked
// of the terminal, all put back by restore_console and taken again by resume_console. Not called
// when the program uses neither, so that a run with both standard handles redirected leaves the
// terminal alone.
void take_console(Terminal& terminal);

// Writes every byte to the file descriptor, retrying interrupted calls and partial writes, and
// waiting for room when the descriptor is non-blocking; an error loses the rest. Async-signal-safe.
void write_all(int fd, const void* data, std::size_t size);
inline void write_all(int fd, std::string_view bytes) {
  write_all(fd, bytes.data(), bytes.size());
}

// Writes all bytes to the console (no-op without one, or while a restore holds flushes off), with
// the stop and continue signals held off by the caller; `wait_mask` is the signal mask while it
// waits for a terminal that stops reading (the caller's own, which lets them in on the program's
// thread). A restore or resume that comes meanwhile drops the rest and makes it false: the screen
// is then to be drawn again.
bool write_console(const char* data, std::size_t size, const sigset_t& wait_mask);

// With the screen as the terminal shows it once the flush being made is written: prepares the two
// sequences that a signal handler writes, the restore (CAN, SGR 0, full scroll region, the cursor
// at its place and shown) and the resume (the scroll region, the hidden cursor and its place back).
// A continue also has the screen drawn again (host::screen_events).
void screen_sent(const TerminalView& view);

// Puts the terminal back as found: the prepared restore, then the saved termios. The termios (and
// with it the signal characters) comes back only once the restore has reached the terminal: where
// the keyboard reader runs and the terminal answered at start-up, once the terminal has answered a
// query sent after the restore; elsewhere once the output has drained. A terminal that stops
// reading gets a bounded wait. Idempotent and async-signal-safe.
void restore_console();

// Raw mode and the screen back after a stop (the resume prepared by screen_sent), and the screen
// noted to be drawn again; not while another job has the terminal (a continue in the background):
// that waits for the continue that brings the program to the foreground. Async-signal-safe.
void resume_console();
// True when the terminal is put back as found (restore_console ran since the last resume).
bool console_restored();
// From now on a resume asks the terminal where its cursor is (CSI 6n) before it moves it: called
// once a reader takes the answers. The number of the last resume's query (see
// begin_cursor_query), set before the resume is noted; 0 when it asked none. Async-signal-safe.
void ask_cursor_on_resume();
unsigned resume_query();

// The process is ending: a later SIGCONT no longer takes the terminal back.
void begin_exit();

}  // namespace host::posix
