#pragma once
// The stand-in PC BIOS services the run time calls, one function per service, each named after what
// it does with the interrupt and function number in its comment.

#include <cstdint>
#include <optional>

#include "platform/dos/machine.h"
#include "platform/host/host.h"

namespace dos {

// INT 10h function 0Fh: current video mode (AL), columns (AH) and active page (BH).
struct VideoMode {
  std::uint8_t mode = 3;
  std::uint8_t columns = 80;
  std::uint8_t page = 0;
};
VideoMode get_video_mode();

// INT 10h function 03h: cursor position (DH row, DL column, 0-based) and shape (CH start, CL end).
struct CursorState {
  std::uint8_t row = 0;
  std::uint8_t column = 0;
  std::uint8_t start_line = 6;
  std::uint8_t end_line = 7;
};
CursorState get_cursor(std::uint8_t page);

// INT 10h function 02h: moves the cursor of the page (and the display's cursor).
void set_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column);

// INT 10h function 01h: cursor shape; start line bit 5 hides the cursor.
void set_cursor_shape(std::uint8_t start_line, std::uint8_t end_line);

// INT 10h function 06h: scrolls the window (rows and columns 0-based, inclusive) up by `lines`,
// blanking the rows that open with the attribute; 0 lines blanks the whole window.
void scroll_up(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
               std::uint8_t bottom, std::uint8_t right);

// INT 11h: the equipment list word.
std::uint16_t equipment_list();

// INT 16h function 01h (11h on the enhanced BIOS): the waiting keystroke (AH scan, AL character),
// left in the buffer; nothing when the buffer is empty.
inline std::optional<std::uint16_t> keyboard_peek(bool enhanced) {
  const std::optional<host::Keystroke> key = host::key_ring.peek();
  if (!key) [[likely]] return std::nullopt;
  // The old functions report the separate cursor keys as the keypad's: character 0.
  const std::uint8_t character = (!enhanced && key->character == 0xE0) ? 0 : key->character;
  return static_cast<std::uint16_t>((key->scan << 8) | character);
}

// INT 16h function 00h (10h): takes the waiting keystroke; the run time calls it only after
// keyboard_peek reported one.
std::uint16_t keyboard_read(bool enhanced);

// Brings the display up to date with video memory and the cursor.
void refresh_display();

}  // namespace dos
