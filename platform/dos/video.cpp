#include "platform/dos/video.h"

#include "platform/host/host.h"

#include <algorithm>

namespace dos {
namespace {

constexpr std::size_t kCursorShape = 0x60;  // word: end line (low), start line (high)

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

void refresh_display() {
  sync_cells();
  host::flush_screen();
}

VideoMode get_video_mode() {
  const bool monochrome = memory().video_segment == 0xB000;
  return VideoMode{static_cast<std::uint8_t>(monochrome ? 7 : 3),
                   static_cast<std::uint8_t>(memory().columns), 0};
}

CursorState get_cursor(std::uint8_t page) {
  const std::uint16_t position = read_bios_word(kCursorPositions + 2u * page);
  const std::uint16_t shape = read_bios_word(kCursorShape);
  CursorState state;
  state.row = static_cast<std::uint8_t>(position >> 8);
  state.column = static_cast<std::uint8_t>(position);
  state.start_line = static_cast<std::uint8_t>(shape >> 8);
  state.end_line = static_cast<std::uint8_t>(shape);
  if (shape == 0) {
    state.start_line = 6;
    state.end_line = 7;
  }
  return state;
}

void set_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
  write_bios_word(kCursorPositions + 2u * page, static_cast<std::uint16_t>((row << 8) | column));
  if (page == 0) host::screen.set_cursor(row, column);
  refresh_display();
}

void set_cursor_shape(std::uint8_t start_line, std::uint8_t end_line) {
  write_bios_word(kCursorShape, static_cast<std::uint16_t>((start_line << 8) | end_line));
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

std::uint16_t equipment_list() { return read_bios_word(kEquipmentWord); }

}  // namespace dos
