// KOLVEX's screen: text video memory written directly, the cursor and scrolling through the BIOS
// video service, redirected output and messages through DOS.
#include "platform/dos/dos.h"
#include "platform/dos/machine.h"
#include "platform/dos/video.h"
#include "runtime/platform.h"

namespace rt::platform {

DisplayInfo display_query() {
  const dos::VideoMode mode = dos::get_video_mode();
  const dos::CursorState cursor = dos::get_cursor(mode.page);
  DisplayInfo info;
  info.columns = mode.columns;
  info.rows = dos::memory().bios_data[dos::kRowsMinusOne] + 1;
  info.cursor_row = cursor.row + 1;
  info.cursor_column = cursor.column + 1;
  info.mode_usable = mode.mode == 3 || mode.mode == 7 || mode.mode == 2 || mode.mode == 0 ||
                     mode.mode == 1;
  return info;
}

namespace {
dos::CursorState saved_cursor;
}

void screen_take_over(bool /*set_own_mode*/) {
  saved_cursor = dos::get_cursor(0);
  // Start line 27h: bit 5 hides the cursor.
  dos::set_cursor_shape(0x27, 0x07);
}

void screen_write(int row, int column, std::span<const std::uint8_t> text, std::uint8_t attribute) {
  dos::PcMemory& mem = dos::memory();
  auto offset = static_cast<std::size_t>(((row - 1) * mem.columns + (column - 1)) * 2);
  for (std::uint8_t c : text) {
    if (offset + 1 >= mem.video.size()) break;
    mem.video[offset] = c;
    mem.video[offset + 1] = attribute;
    offset += 2;
  }
  // The BIOS data area follows the output, so that text the system writes continues there.
  const int next = (row - 1) * mem.columns + (column - 1) + static_cast<int>(text.size());
  const int next_row = next / mem.columns;
  const int next_column = next % mem.columns;
  dos::write_bios_word(dos::kCursorPositions,
                       static_cast<std::uint16_t>((next_row << 8) | next_column));
}

void screen_set_cursor(int row, int column) {
  dos::set_cursor(0, static_cast<std::uint8_t>(row - 1), static_cast<std::uint8_t>(column - 1));
}

void screen_scroll_up(int top_row, int bottom_row, int columns, int lines, std::uint8_t attribute) {
  dos::scroll_up(static_cast<std::uint8_t>(lines), attribute, static_cast<std::uint8_t>(top_row - 1),
                 0, static_cast<std::uint8_t>(bottom_row - 1), static_cast<std::uint8_t>(columns - 1));
}

void screen_bell() { dos::direct_console_output(7); }

void screen_restore(int cursor_row, int cursor_column) {
  screen_set_cursor(cursor_row, cursor_column);
  dos::set_cursor_shape(saved_cursor.start_line, saved_cursor.end_line);
}

void stdout_write_byte(std::uint8_t byte) { dos::write_handle(1, {&byte, 1}); }

void message_write_byte(std::uint8_t byte) { dos::direct_console_output(byte); }

}  // namespace rt::platform
