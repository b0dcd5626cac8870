#pragma once
// The stand-in PC BIOS video services (INT 10h) and the equipment list (INT 11h), one function per
// service, named after what it does, with its interrupt and function number in the comment. Text
// video memory lives in memory(); refresh_display() shows its changes on the host's screen.

#include <cstdint>

#include "platform/dos/machine.h"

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

// Brings the display up to date with video memory and the cursor.
void refresh_display();

}  // namespace dos
