#pragma once
// What the shared run time asks of its build's platform layer. runtime/realmode implements it over
// DOS and the PC BIOS (KOLVEX), runtime/protmode over the OS/2 calls (ZANDRY); a program links one.
// Rows and columns are 1-based here, as the console state keeps them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rt {

struct Keystroke {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
};

struct TimeOfDay {
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint8_t hundredths = 0;
};

// The display as console_init finds it.
struct DisplayInfo {
  int columns = 80;
  int rows = 25;
  int cursor_row = 1;
  int cursor_column = 1;
  bool mode_usable = true;  // a text mode the run time keeps unchanged
};

namespace platform {

// Build identity for the fatal report: the code segment shown with a fault address.
std::uint16_t code_segment();

// Standard handles: true when the handle is not the console device.
bool handle_redirected(int handle);

// Keyboard source. No-wait request: the waiting keystroke, taken from the buffer, or nothing.
std::optional<Keystroke> key_request_nowait();
// The build's key_wait: one keystroke of a kind key_wait returns, classified by the shared rules.
std::uint8_t key_wait_code();
// One byte of the redirected standard input, or nothing at its end.
std::optional<std::uint8_t> stdin_read_byte();

// Screen.
DisplayInfo display_query();
// The first screen operation: the run time's own text mode when asked, the cursor hidden, the
// terminal's scrolling kept to the text window (1-based rows). Returns the columns of the mode in
// force afterwards.
int screen_take_over(bool set_own_mode, int window_top, int window_bottom);
void screen_write(int row, int column, std::span<const std::uint8_t> text, std::uint8_t attribute);
void screen_set_cursor(int row, int column);
// Scrolls rows top..bottom (all columns) up by `lines`; lines = 0 blanks the whole block.
void screen_scroll_up(int top_row, int bottom_row, int columns, int lines, std::uint8_t attribute);
void screen_bell();
// Gives back the display as it was found (mode, scrolling, cursor shape), the cursor at the place.
void screen_restore(int cursor_row, int cursor_column);

// Redirected standard output, one byte per call.
void stdout_write_byte(std::uint8_t byte);
// The run time's own messages (the fatal report, the exit prompt), one character per call.
void message_write_byte(std::uint8_t byte);

TimeOfDay time_of_day();

// The process environment block as its NAME=value entries.
std::vector<std::string> environment_entries();

[[noreturn]] void exit_process(int status);

}  // namespace platform
}  // namespace rt
