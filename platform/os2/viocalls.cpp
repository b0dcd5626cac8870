#include "platform/os2/viocalls.h"

#include <algorithm>

#include "platform/host/host.h"
#include "platform/os2/doscalls.h"

namespace os2 {

std::uint16_t VioGetMode(ModeInfo* mode, std::uint16_t /*handle*/) {
  if (!host::has_console()) return ERROR_VIO_DETACHED;
  mode->columns = static_cast<std::uint16_t>(host::screen.columns());
  mode->rows = static_cast<std::uint16_t>(host::screen.rows());
  return NO_ERROR;
}

std::uint16_t VioGetCurPos(std::uint16_t* row, std::uint16_t* column, std::uint16_t /*handle*/) {
  *row = static_cast<std::uint16_t>(host::screen.cursor_row());
  *column = static_cast<std::uint16_t>(host::screen.cursor_column());
  return NO_ERROR;
}

std::uint16_t VioSetCurPos(std::uint16_t row, std::uint16_t column, std::uint16_t /*handle*/) {
  // Column = the mode's columns is taken as the place past the row's end, where the cursor stays
  // after a piece that fills the row, so that DosWrite's next line end ends that row.
  host::claim_screen();
  host::screen.set_cursor(row, column);
  return NO_ERROR;
}

namespace {
CursorInfo cursor_type;
}

std::uint16_t VioGetCurType(CursorInfo* cursor, std::uint16_t /*handle*/) {
  *cursor = cursor_type;
  cursor->attribute = host::screen.cursor_visible() ? 0 : 0xFFFF;
  return NO_ERROR;
}

std::uint16_t VioSetCurType(const CursorInfo* cursor, std::uint16_t /*handle*/) {
  cursor_type = *cursor;
  host::claim_screen();
  host::screen.set_cursor_visible(cursor->attribute != 0xFFFF);
  return NO_ERROR;
}

std::uint16_t VioWrtCharStrAtt(const std::uint8_t* text, std::uint16_t length, std::uint16_t row,
                               std::uint16_t column, const std::uint8_t* attribute,
                               std::uint16_t /*handle*/) {
  // The string continues on the next rows, as the call does at the right edge.
  host::claim_screen();
  int r = row;
  int c = column;
  for (std::uint16_t i = 0; i < length && r < host::screen.rows(); ++i) {
    host::screen.put_cell(r, c, text[i], *attribute);
    if (++c == host::screen.columns()) {
      c = 0;
      ++r;
    }
  }
  return NO_ERROR;
}

std::uint16_t VioScrollUp(std::uint16_t top, std::uint16_t left, std::uint16_t bottom,
                          std::uint16_t right, std::uint16_t lines, const std::uint8_t* cell,
                          std::uint16_t /*handle*/) {
  const int height = std::min<int>(bottom, host::screen.rows() - 1) - top + 1;
  const int count = lines > height ? height : lines;
  host::claim_screen();
  host::screen.scroll_up(top, left, bottom, right, count, cell[0], cell[1]);
  return NO_ERROR;
}

std::uint16_t VioPopUp(std::uint16_t* /*wait_flags*/, std::uint16_t /*handle*/) {
  return host::has_console() ? NO_ERROR : ERROR_VIO_DETACHED;
}

std::uint16_t VioEndPopUp(std::uint16_t /*handle*/) { return NO_ERROR; }

void set_teletype_rows(std::uint16_t top, std::uint16_t bottom) {
  host::claim_screen();
  host::screen.set_scroll_region(top, bottom);
}

}  // namespace os2
