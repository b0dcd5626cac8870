#pragma once
// The stand-in PC BIOS video services (INT 10h), the equipment list (INT 11h) and the display's I/O
// ports, one function per service, named after what it does, with its interrupt and function number
// in the comment. Text video memory (memory().video) is the host's screen; the services change it
// and the cursor there, and the host shows them at its next flush. On EGA and VGA the text modes
// have the terminal's size (at most 255 x 255, as the BIOS keeps them in bytes, and at least 2
// rows); MDA, Hercules and CGA have their fixed 80 (or 40) x 25. The stand-in cannot show graphics,
// so a graphics mode shows a blank screen.

#include <cstdint>
#include <optional>

#include "platform/dos/hardware.h"

namespace dos {

// INT 10h function 00h: sets the video mode (bit 7 of the mode keeps video memory), which clears
// the screen and homes the cursor of page 0.
void set_video_mode(std::uint8_t mode);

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

// INT 10h function 1Bh (VGA): the functionality and state table, of which the run time reads the
// mode, columns, rows and page; nothing on adapters without the function (AL not 1Bh).
struct FunctionalityState {
  std::uint8_t mode = 3;
  std::uint16_t columns = 80;
  std::uint8_t rows = 25;
  std::uint8_t page = 0;
};
std::optional<FunctionalityState> functionality_state();

// INT 10h function 12h, BL = 10h (EGA and VGA): BH 0 colour or 1 monochrome, BL the memory size;
// nothing on older adapters (BL comes back as 10h).
struct EgaInformation {
  bool monochrome = false;
  std::uint8_t memory = 3;  // 0 = 64 KB ... 3 = 256 KB
};
std::optional<EgaInformation> ega_information();

// INT 10h function 11h, subfunction 30h (EGA and VGA): font information; DL the character rows on
// the screen minus one. Nothing on older adapters (DL unchanged).
std::optional<std::uint8_t> font_rows_minus_one();

// INT 10h function EFh (the Hercules BIOS extension): DL the card's type; nothing on other
// adapters (DX unchanged, FFFFh).
std::optional<std::uint8_t> hercules_type();

// INT 11h: the equipment list word.
std::uint16_t equipment_list();

// I/O ports of the display. 3DAh, the CGA status port: bit 0 while the beam is in a horizontal (or
// vertical) retrace, bit 3 during a vertical retrace; the stand-in's raster moves one step per
// read. 3BFh, the Hercules configuration port (write only).
constexpr std::uint16_t cga_status_port = 0x3DA;
constexpr std::uint16_t hercules_config_port = 0x3BF;
std::uint8_t port_in(std::uint16_t port);
void port_out(std::uint16_t port, std::uint8_t value);

// Not a BIOS service: the stand-in's link to the terminal. The rows (0-based, inclusive; a bottom
// past the last row means the last) that the teletype's line feed scrolls, shown on the terminal as
// its scroll region. A PC scrolls the whole screen; the run time narrows this to its text window
// while it owns the screen, so that text the system writes for it (the fatal report) scrolls the
// same rows and leaves the last row alone.
void set_teletype_rows(int top, int bottom);

// Not a BIOS service: the display's cursor takes the position in the cursor word of page 0 (the
// BIOS data area's, which the teletype also writes from).
void show_cursor_word();

// Power-on: lays out video memory, blank, for the mode and records the mode in the BIOS data area,
// without touching the display.
void lay_out_video_mode(std::uint8_t mode);

}  // namespace dos
