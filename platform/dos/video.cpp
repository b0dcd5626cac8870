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

// Copies the cells of video memory that changed since the display last showed them.
void sync_cells() {
  PcMemory& mem = memory();
  for (std::size_t i = 0; i + 1 < mem.video.size(); i += 2) {
    if (mem.video[i] == mem.video_shown[i] && mem.video[i + 1] == mem.video_shown[i + 1]) continue;
    const int cell = static_cast<int>(i / 2);
    host::screen.put_cell(cell / mem.columns, cell % mem.columns, mem.video[i], mem.video[i + 1]);
    mem.video_shown[i] = mem.video[i];
    mem.video_shown[i + 1] = mem.video[i + 1];
  }
}

}  // namespace

void lay_out_video_mode(std::uint8_t mode) {
  PcMemory& mem = memory();
  const int terminal_columns = std::min(host::screen.columns(), 255);
  mem.columns = forty_columns(mode) ? std::min(40, terminal_columns) : terminal_columns;
  mem.rows = std::min(host::screen.rows(), 255);
  mem.video.assign(static_cast<std::size_t>(mem.columns * mem.rows * 2), 0);
  for (std::size_t i = 0; i < mem.video.size(); i += 2) {
    mem.video[i] = ' ';
    mem.video[i + 1] = 7;
  }
  mem.video_shown = mem.video;
  mem.bios_data[bios_offset::video_mode] = mode;
  write_bios_word(bios_offset::columns, static_cast<std::uint16_t>(mem.columns));
  mem.bios_data[bios_offset::active_page] = 0;
}

void set_video_mode(std::uint8_t mode) {
  const bool keep_memory = (mode & 0x80) != 0;
  mode &= 0x7F;
  PcMemory& mem = memory();
  const std::vector<std::uint8_t> kept = mem.video;
  lay_out_video_mode(mode);
  if (has_ega_bios()) {
    mem.bios_data[bios_offset::rows_minus_one] = static_cast<std::uint8_t>(mem.rows - 1);
  }
  if (keep_memory && kept.size() == mem.video.size()) mem.video = kept;
  // The whole display shows the new mode's memory.
  for (int row = 0; row < mem.rows; ++row) {
    for (int column = 0; column < mem.columns; ++column) {
      const auto at = static_cast<std::size_t>((row * mem.columns + column) * 2);
      host::screen.put_cell(row, column, mem.video[at], mem.video[at + 1]);
    }
  }
  mem.video_shown = mem.video;
  for (int page = 0; page < 8; ++page) {
    write_bios_word(bios_offset::cursor_positions + 2u * page, 0);
  }
  host::screen.set_cursor(0, 0);
  host::flush_screen();
}

void refresh_display() {
  sync_cells();
  const std::uint16_t position = read_bios_word(bios_offset::cursor_positions);
  host::screen.set_cursor(position >> 8, position & 0xFF);
  host::flush_screen();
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
  if (page == memory().bios_data[bios_offset::active_page]) refresh_display();
}

void set_cursor_shape(std::uint8_t start_line, std::uint8_t end_line) {
  write_bios_word(bios_offset::cursor_shape,
                  static_cast<std::uint16_t>((start_line << 8) | end_line));
  host::screen.set_cursor_visible((start_line & 0x20) == 0);
  refresh_display();
}

void scroll_up(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
               std::uint8_t bottom, std::uint8_t right) {
  PcMemory& mem = memory();
  bottom = static_cast<std::uint8_t>(std::min<int>(bottom, mem.rows - 1));
  right = static_cast<std::uint8_t>(std::min<int>(right, mem.columns - 1));
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  const int count = (lines == 0 || lines > height) ? height : lines;
  sync_cells();
  for (std::vector<std::uint8_t>* cells : {&mem.video, &mem.video_shown}) {
    for (int row = top; row <= bottom; ++row) {
      for (int column = left; column <= right; ++column) {
        const auto to = static_cast<std::size_t>((row * mem.columns + column) * 2);
        if (row + count <= bottom) {
          const auto from = static_cast<std::size_t>(((row + count) * mem.columns + column) * 2);
          (*cells)[to] = (*cells)[from];
          (*cells)[to + 1] = (*cells)[from + 1];
        } else {
          (*cells)[to] = ' ';
          (*cells)[to + 1] = attribute;
        }
      }
    }
  }
  host::screen.scroll_up(top, left, bottom, right, count, ' ', attribute);
  host::flush_screen();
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
  host::screen.set_scroll_region(top, bottom);
  host::flush_screen();
}

}  // namespace dos
