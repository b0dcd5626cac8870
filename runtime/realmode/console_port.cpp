// KOLVEX's port, screen part: text video memory written directly, the cursor and scrolling
// through the BIOS video service, redirected output and messages through DOS.
#include "platform/dos/dos.h"
#include "platform/dos/hardware.h"
#include "platform/dos/video.h"
#include "runtime/port.h"

namespace rt::port {

namespace {

enum class Adapter { mda, hercules, cga, ega, vga };

// What console_init found and what console_shutdown gives back.
struct DisplayState {
  Adapter adapter = Adapter::cga;
  int columns = 80;
  std::uint8_t page = 0;
  std::uint8_t saved_mode = 3;
  dos::CursorState saved_cursor;
  bool own_mode = false;
};
DisplayState display;

// Identifies the adapter by the services it answers: VGA has function 1Bh, EGA function 12h; of
// the others the equipment word tells monochrome from colour, and the Hercules BIOS answers EFh.
Adapter identify_adapter() {
  if (dos::functionality_state()) return Adapter::vga;
  if (dos::ega_information()) return Adapter::ega;
  if ((dos::equipment_list() & 0x0030) == 0x0030) {
    return dos::hercules_type() ? Adapter::hercules : Adapter::mda;
  }
  return Adapter::cga;
}

// The rows on the screen as the adapter reports them; MDA, Hercules and CGA have 25.
int adapter_rows(Adapter adapter) {
  if (adapter == Adapter::vga) {
    if (const auto state = dos::functionality_state(); state && state->rows > 1) return state->rows;
  }
  if (adapter == Adapter::vga || adapter == Adapter::ega) {
    if (const auto rows = dos::font_rows_minus_one(); rows && *rows > 0) return *rows + 1;
  }
  return 25;
}

bool usable_text_mode(std::uint8_t mode) {
  return mode <= 3 || mode == 7;
}

// Waits for the CGA's horizontal retrace, when writing cannot show as snow; true when the vertical
// retrace has begun, which leaves time for all remaining cells.
bool wait_for_retrace() {
  while (dos::port_in(dos::cga_status_port) & 0x01) {
  }
  std::uint8_t status = 0;
  do {
    status = dos::port_in(dos::cga_status_port);
  } while (!(status & 0x01));
  return (status & 0x08) != 0;
}

}  // namespace

DisplayInfo display_query() {
  const dos::VideoMode mode = dos::get_video_mode();
  display = DisplayState{};
  display.adapter = identify_adapter();
  if (display.adapter == Adapter::hercules) {
    dos::port_out(dos::hercules_config_port, 0xFD);  // configuration: graphics allowed, page 1 off
  }
  display.columns = mode.columns;
  display.page = mode.page;
  display.saved_mode = mode.mode;
  display.saved_cursor = dos::get_cursor(mode.page);
  display.own_mode = !usable_text_mode(mode.mode);

  DisplayInfo info;
  info.columns = mode.columns;
  info.rows = adapter_rows(display.adapter);
  info.cursor_row = display.saved_cursor.row + 1;
  info.cursor_column = display.saved_cursor.column + 1;
  info.mode_usable = !display.own_mode;
  return info;
}

int screen_take_over(bool set_own_mode, int window_top, int window_bottom) {
  if (set_own_mode) {
    const bool monochrome = display.adapter == Adapter::mda || display.adapter == Adapter::hercules;
    dos::set_video_mode(monochrome ? 7 : 3);
    const dos::VideoMode mode = dos::get_video_mode();
    display.columns = mode.columns;
    display.page = mode.page;
  }
  dos::set_cursor_shape(0x27, 0x07);  // start line bit 5: hidden
  dos::set_teletype_rows(window_top - 1, window_bottom - 1);
  return display.columns;
}

void screen_write(int row, int column, std::span<const std::uint8_t> text, std::uint8_t attribute) {
  dos::VideoMemory& video = dos::memory().video;
  const int first = (row - 1) * display.columns + (column - 1);
  auto offset = static_cast<std::size_t>(first) * 2;
  bool wait = display.adapter == Adapter::cga;
  for (std::uint8_t c : text) {
    if (offset + 1 >= video.size()) break;
    if (wait && wait_for_retrace()) wait = false;
    video.write(offset, c);
    video.write(offset + 1, attribute);
    offset += 2;
  }
  // The BIOS data area follows the output, so that text the system writes continues there. After
  // the row's last column it stays on the row, past its end: a line end the system writes next (the
  // fatal report's) then ends this row instead of landing on the next, which may be the last row.
  const int next = first + static_cast<int>(text.size());
  int next_row = next / display.columns;
  int next_column = next % display.columns;
  if (!text.empty() && next_column == 0) {
    next_row -= 1;
    next_column = display.columns;
  }
  dos::write_bios_word(dos::bios_offset::cursor_positions + 2u * display.page,
                       static_cast<std::uint16_t>(next_row << 8 | next_column));
}

void screen_set_cursor(int row, int column) {
  dos::set_cursor(display.page, static_cast<std::uint8_t>(row - 1),
                  static_cast<std::uint8_t>(column - 1));
}

void screen_scroll_up(int top_row, int bottom_row, int columns, int lines, std::uint8_t attribute) {
  dos::scroll_up(static_cast<std::uint8_t>(lines), attribute,
                 static_cast<std::uint8_t>(top_row - 1), 0,
                 static_cast<std::uint8_t>(bottom_row - 1), static_cast<std::uint8_t>(columns - 1));
}

void screen_bell() {
  dos::direct_console_output(7);
}

void screen_restore(int cursor_row, int cursor_column) {
  if (display.own_mode) dos::set_video_mode(display.saved_mode);
  dos::set_teletype_rows(0, 255);
  screen_set_cursor(cursor_row, cursor_column);
  dos::set_cursor_shape(display.saved_cursor.start_line, display.saved_cursor.end_line);
}

void stdout_write_byte(std::uint8_t byte) {
  dos::write_handle(1, {&byte, 1});
}

void message_write_byte(std::uint8_t byte) {
  dos::direct_console_output(byte);
}

}  // namespace rt::port
