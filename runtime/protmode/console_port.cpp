// ZANDRY's port, screen part: VIOCALLS, redirected output and messages through DosWrite.
#include "platform/os2/doscalls.h"
#include "platform/os2/viocalls.h"
#include "runtime/port.h"

namespace rt::port {

namespace {
constexpr std::uint16_t video_handle = 0;
os2::CursorInfo saved_cursor;
}  // namespace

DisplayInfo display_query() {
  os2::ModeInfo mode;
  os2::VioGetMode(&mode, video_handle);
  std::uint16_t row = 0;
  std::uint16_t column = 0;
  os2::VioGetCurPos(&row, &column, video_handle);
  os2::VioGetCurType(&saved_cursor, video_handle);
  DisplayInfo info;
  info.columns = mode.columns;
  info.rows = mode.rows > 1 ? mode.rows : 25;
  info.cursor_row = row + 1;
  info.cursor_column = column + 1;
  // The stand-in's sessions are always in a text mode of the terminal's size, which the run time
  // keeps; it never has to set its own.
  info.mode_usable = true;
  return info;
}

int screen_take_over(bool /*set_own_mode*/, int window_top, int window_bottom) {
  os2::CursorInfo hidden = saved_cursor;
  hidden.attribute = 0xFFFF;
  os2::VioSetCurType(&hidden, video_handle);
  os2::set_teletype_rows(static_cast<std::uint16_t>(window_top - 1),
                         static_cast<std::uint16_t>(window_bottom - 1));
  os2::ModeInfo mode;
  os2::VioGetMode(&mode, video_handle);
  return mode.columns;
}

void screen_write(int row, int column, std::span<const std::uint8_t> text, std::uint8_t attribute) {
  const auto length = static_cast<std::uint16_t>(text.size());
  os2::VioWrtCharStrAtt(text.data(), length, static_cast<std::uint16_t>(row - 1),
                        static_cast<std::uint16_t>(column - 1), &attribute, video_handle);
  os2::VioSetCurPos(static_cast<std::uint16_t>(row - 1),
                    static_cast<std::uint16_t>(column - 1 + length), video_handle);
}

void screen_set_cursor(int row, int column) {
  os2::VioSetCurPos(static_cast<std::uint16_t>(row - 1), static_cast<std::uint16_t>(column - 1),
                    video_handle);
}

void screen_scroll_up(int top_row, int bottom_row, int columns, int lines, std::uint8_t attribute) {
  const std::uint8_t cell[2] = {' ', attribute};
  os2::VioScrollUp(static_cast<std::uint16_t>(top_row - 1), 0,
                   static_cast<std::uint16_t>(bottom_row - 1),
                   static_cast<std::uint16_t>(columns - 1),
                   static_cast<std::uint16_t>(lines == 0 ? 0xFFFF : lines), cell, video_handle);
}

void screen_bell() {
  os2::DosBeep(800, 250);
}

void screen_restore(int cursor_row, int cursor_column) {
  os2::set_teletype_rows(0, 0xFFFF);
  os2::VioSetCurPos(static_cast<std::uint16_t>(cursor_row - 1),
                    static_cast<std::uint16_t>(cursor_column - 1), video_handle);
  os2::VioSetCurType(&saved_cursor, video_handle);
}

void stdout_write_byte(std::uint8_t byte) {
  std::uint16_t written = 0;
  os2::DosWrite(1, &byte, 1, &written);
}

void message_write_byte(std::uint8_t byte) {
  stdout_write_byte(byte);
}

}  // namespace rt::port
