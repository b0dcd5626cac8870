#pragma once
// The stand-in OS/2 1.x VIOCALLS the run time uses. Rows and columns are 0-based.

#include <cstdint>

namespace os2 {

struct ModeInfo {
  std::uint16_t length = 12;
  std::uint8_t type = 1;  // bit 0: not monochrome
  std::uint8_t colours = 4;
  std::uint16_t columns = 80;
  std::uint16_t rows = 25;
};

struct CursorInfo {
  std::uint16_t start_line = 6;
  std::uint16_t end_line = 7;
  std::uint16_t width = 1;
  std::uint16_t attribute = 0;  // 0xFFFF hides the cursor
};

std::uint16_t VioGetMode(ModeInfo* mode, std::uint16_t handle);
std::uint16_t VioGetCurPos(std::uint16_t* row, std::uint16_t* column, std::uint16_t handle);
std::uint16_t VioSetCurPos(std::uint16_t row, std::uint16_t column, std::uint16_t handle);
std::uint16_t VioGetCurType(CursorInfo* cursor, std::uint16_t handle);
std::uint16_t VioSetCurType(const CursorInfo* cursor, std::uint16_t handle);
std::uint16_t VioWrtCharStrAtt(const std::uint8_t* text, std::uint16_t length, std::uint16_t row,
                               std::uint16_t column, const std::uint8_t* attribute,
                               std::uint16_t handle);
// Scrolls the rectangle up by `lines` (0xFFFF: all), filling with the two-byte cell.
std::uint16_t VioScrollUp(std::uint16_t top, std::uint16_t left, std::uint16_t bottom,
                          std::uint16_t right, std::uint16_t lines, const std::uint8_t* cell,
                          std::uint16_t handle);

// A pop-up screen for a process without one; wait flags bit 0: wait for it, bit 1: transparent.
// Without any screen on the host there is nothing to pop up on, and the call fails.
std::uint16_t VioPopUp(std::uint16_t* wait_flags, std::uint16_t handle);
std::uint16_t VioEndPopUp(std::uint16_t handle);

// Not an OS/2 call: the stand-in's link to the terminal. The rows (inclusive) that DosWrite's line
// feeds scroll on the console, shown on the terminal as its scroll region (0, FFFFh: the whole
// screen). The run time narrows it to its text window while it owns the screen, so that what the
// system writes for it (the fatal report) scrolls the same rows and leaves the last row alone.
void set_teletype_rows(std::uint16_t top, std::uint16_t bottom);

}  // namespace os2
