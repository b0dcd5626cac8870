#include "platform/dos/video.h"

#include <algorithm>

#include "platform/host/host.h"

namespace dos {
namespace {

bool forty_columns(std::uint8_t mode) {
  return mode == 0 || mode == 1 || mode == 4 || mode == 5 || mode == 0x0D || mode == 0x13;
}

bool has_ega_bios() {
  const DisplayAdapter adapter = machine().adapter;
  return adapter == DisplayAdapter::ega || adapter == DisplayAdapter::vga;
}

// The mode's columns and rows: the terminal's on EGA and VGA, the adapter's own on the others.
std::pair<int, int> mode_size(std::uint8_t mode) {
  if (!has_ega_bios()) return {forty_columns(mode) ? 40 : 80, 25};
  const int columns = std::min(host::console_size().columns, 255);
  return {forty_columns(mode) ? std::min(40, columns) : columns,
          std::clamp(host::console_size().rows, 2, 255)};
}

int columns() {
  return host::screen.columns();
}

}  // namespace

void lay_out_video_mode(std::uint8_t mode) {
  PcMemory& mem = memory();
  const auto [columns, rows] = mode_size(mode);
  if (columns != host::screen.columns() || rows != host::screen.rows()) {
    host::set_display_mode(columns, rows);
  }
  mem.bios_data[bios_offset::video_mode] = mode;
  write_bios_word(bios_offset::columns, static_cast<std::uint16_t>(columns));
  mem.bios_data[bios_offset::active_page] = 0;
  if (has_ega_bios()) {
    mem.bios_data[bios_offset::rows_minus_one] = static_cast<std::uint8_t>(rows - 1);
  }
}

void set_video_mode(std::uint8_t mode) {
  host::claim_screen();
  const bool keep_memory = (mode & 0x80) != 0;
  mode &= 0x7F;
  const int old_columns = host::screen.columns();
  const int old_rows = host::screen.rows();
  lay_out_video_mode(mode);
  if (!keep_memory || old_columns != host::screen.columns() || old_rows != host::screen.rows()) {
    // The display shows the new mode's memory, blank.
    for (int row = 0; row < host::screen.rows(); ++row) {
      for (int column = 0; column < host::screen.columns(); ++column) {
        host::screen.put_cell(row, column, ' ', host::normal_attribute);
      }
    }
  }
  for (int page = 0; page < 8; ++page) {
    write_bios_word(bios_offset::cursor_positions + 2u * page, 0);
  }
  host::screen.set_cursor(0, 0);
}

void show_cursor_word() {
  const std::uint16_t position = read_bios_word(bios_offset::cursor_positions);
  host::claim_screen();
  host::screen.set_cursor(position >> 8, position & 0xFF);
}

VideoMode get_video_mode() {
  const PcMemory& mem = memory();
  return VideoMode{mem.bios_data[bios_offset::video_mode],
                   static_cast<std::uint8_t>(read_bios_word(bios_offset::columns)),
                   mem.bios_data[bios_offset::active_page]};
}

CursorState get_cursor(std::uint8_t page) {
  const std::uint16_t position = read_bios_word(bios_offset::cursor_positions + 2u * (page & 7));
  const std::uint16_t shape = read_bios_word(bios_offset::cursor_shape);
  CursorState state;
  state.row = static_cast<std::uint8_t>(position >> 8);
  state.column = static_cast<std::uint8_t>(position);
  state.start_line = static_cast<std::uint8_t>(shape >> 8);
  state.end_line = static_cast<std::uint8_t>(shape);
  return state;
}

void set_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
  write_bios_word(bios_offset::cursor_positions + 2u * (page & 7),
                  static_cast<std::uint16_t>((row << 8) | column));
  if (page == memory().bios_data[bios_offset::active_page]) show_cursor_word();
}

void set_cursor_shape(std::uint8_t start_line, std::uint8_t end_line) {
  write_bios_word(bios_offset::cursor_shape,
                  static_cast<std::uint16_t>((start_line << 8) | end_line));
  host::claim_screen();
  host::screen.set_cursor_visible((start_line & 0x20) == 0);
}

void scroll_up(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
               std::uint8_t bottom, std::uint8_t right) {
  bottom = static_cast<std::uint8_t>(std::min(static_cast<int>(bottom), host::screen.rows() - 1));
  right = static_cast<std::uint8_t>(std::min(static_cast<int>(right), columns() - 1));
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  const int count = (lines == 0 || lines > height) ? height : lines;
  host::claim_screen();
  host::screen.scroll_up(top, left, bottom, right, count, ' ', attribute);
}

std::optional<FunctionalityState> functionality_state() {
  if (machine().adapter != DisplayAdapter::vga) return std::nullopt;
  const PcMemory& mem = memory();
  return FunctionalityState{
      mem.bios_data[bios_offset::video_mode], read_bios_word(bios_offset::columns),
      static_cast<std::uint8_t>(mem.bios_data[bios_offset::rows_minus_one] + 1),
      mem.bios_data[bios_offset::active_page]};
}

std::optional<EgaInformation> ega_information() {
  if (!has_ega_bios()) return std::nullopt;
  return EgaInformation{memory().video_segment == 0xB000, 3};
}

std::optional<std::uint8_t> font_rows_minus_one() {
  if (!has_ega_bios()) return std::nullopt;
  return memory().bios_data[bios_offset::rows_minus_one];
}

std::optional<std::uint8_t> hercules_type() {
  if (machine().adapter != DisplayAdapter::hercules) return std::nullopt;
  return 0;  // a Hercules Graphics Card
}

std::uint16_t equipment_list() {
  return read_bios_word(bios_offset::equipment_word);
}

std::uint8_t port_in(std::uint16_t port) {
  PcMemory& mem = memory();
  if (port != cga_status_port || machine().adapter != DisplayAdapter::cga) return 0xFF;
  // A raster of 64 steps: display and horizontal retrace alternate; the last four are the
  // vertical retrace.
  const std::uint8_t phase = mem.status_phase++ & 0x3F;
  if (phase >= 0x3C) return 0x09;
  return (phase & 1) ? 0x01 : 0x00;
}

void port_out(std::uint16_t port, std::uint8_t value) {
  if (port == hercules_config_port && machine().adapter == DisplayAdapter::hercules) {
    memory().hercules_config = value;
  }
}

void set_teletype_rows(int top, int bottom) {
  host::claim_screen();
  host::screen.set_scroll_region(top, bottom);
}

}  // namespace dos
