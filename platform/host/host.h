#pragma once
// The host: the only layer that touches the terminal, file descriptors, clocks, signals and the
// environment. The stand-in platforms (platform/dos, platform/os2) are built on these services
// alone. Two implementations exist: the POSIX host (platform/host/posix) for the programs and a
// fake host (tests/fake_host) that runs a whole program in-process in a test. A program links
// exactly one.
//
// The screen: the stand-ins write cells, the cursor and scrolls into the model `screen` and never
// send anything; `terminal_image` is what the terminal is known to show. The host sends the screen's changes, in one write, when the program hands control to
// the system: at a key wait, a read of a handle, a reading of the clock (the counting loop that
// follows makes no other call), a sleep and the exit. A resize or a continue after a stop, noted in
// `screen_events`, is drawn at once: by the POSIX host's keyboard reader while the program runs or
// waits, else at the program's next flush.

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/host/key_ring.h"
#include "platform/host/screen_encoder.h"
#include "platform/host/screen_model.h"
#include "platform/host/screen_events.h"

namespace host {

// What a standard handle is connected to, as the platforms classify handles.
enum class HandleKind { console, null_device, character_device, file, pipe, closed };

struct TimeOfDay {
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint8_t hundredths = 0;
};

// The keyboard's type-ahead buffer and the console's screen. They are plain objects shared by both
// hosts, so that checking for a key is a memory read.
extern KeyRing key_ring;
extern ScreenModel screen;
extern TerminalImage terminal_image;
extern ScreenEvents screen_events;

// The model is the main thread's to change, but from a flush until its next change of the model
// the host may draw it from another thread (a repaint after a continue or a resize during a run,
// which makes no flush of its own). So each change of the model, by the stand-ins or the host,
// begins with claim_screen(): one atomic load, and a wait for such a repaint only when the model
// was left after a flush. The counting loop changes no model.
extern std::atomic<bool> screen_parked;
void unpark_screen();
inline void claim_screen() {
  if (screen_parked.load(std::memory_order_acquire)) unpark_screen();
}

// The terminal's size as the host last took it.
inline TerminalSize console_size() { return {terminal_image.columns(), terminal_image.rows()}; }
// The display mode's size, chosen by the stand-in: every cell unwritten, the mode laid on the
// terminal around the cursor, which keeps its place on the terminal.
inline void set_display_mode(int columns, int rows) {
  claim_screen();
  lay_mode(screen, terminal_image, columns, rows);
}

// Facts of the stand-in PC that the host's keyboard source follows. The stand-in's power-on sets
// them before start().
struct Settings {
  bool enhanced_keyboard = false;  // a 101-key keyboard: the separate cursor keys give 0xE0
};
extern Settings settings;

// Takes the console (raw mode, the cursor position read from the terminal) and starts the keyboard
// reader. Called once, by the stand-in's power-on; later calls do nothing and answer the same.
// False when the keyboard reader could not be started (the process lacks the memory or the
// thread for it): the console is taken all the same, and the program is to end at once.
bool start();

// True when the session has a terminal: it is the stand-in PC's screen and keyboard. Without one
// the screen model still works but nobody sees it.
bool has_console();

HandleKind handle_kind(int handle);

// Writes every byte (retrying partial writes and interrupted calls, waiting for room on a
// non-blocking handle); a failing write loses the text silently. Bytes for the console go into the
// screen as a teletype would show them, and out with the screen's next flush.
void write_handle(int handle, std::span<const std::uint8_t> bytes);

// Reads up to bytes.size() bytes, waiting for input on a non-blocking handle: the count read, 0 at
// the end of the input, -1 on an error.
int read_handle(int handle, std::span<std::uint8_t> bytes);

// Sounds the terminal's bell with the screen's next flush (the pitch and length cannot be shown by
// a terminal).
void beep(unsigned frequency_hz, unsigned duration_ms);

// Local time of day, truncated to whole hundredths. The screen is flushed first.
TimeOfDay local_time();

// The process environment as "NAME=value" entries, in order.
const std::vector<std::string>& environment();

// Flushes the screen, then sleeps.
void sleep_milliseconds(unsigned milliseconds);

// Discards every key typed ahead: those in key_ring, and those the keyboard source has not yet
// delivered (unread terminal input, a lone Esc still waiting to be told from a sequence).
void discard_typed_ahead();

// Blocks until a keystroke is in key_ring, flushing the screen first and whenever a resize or a
// continue is noted meanwhile. When the keyboard source is gone for good (the terminal hung up or
// failed) the host ends the process as a hang-up does, whether the program waits here or runs: no
// wait outlives the keyboard, and a running pass needs no check of its own.
void wait_for_key();

// Whether the processor has an x87 coprocessor: always on x86-64, never elsewhere (cpu_*.cpp).
bool cpu_has_coprocessor();

// Flushes the screen, restores the terminal exactly as it was found, then ends the process with the
// status.
[[noreturn]] void exit_process(int status);

}  // namespace host
