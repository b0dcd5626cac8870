/*
 * Keeps the record of what the terminal shows in step with scrolls, erases and size changes. Cells
 * and stale flags move together, since a flag belongs to the row's content and not to its place.
 * stale_count_ counts the flagged rows, and stale_all_ overrides the flags until clear_stale()
 * drops both. reset() or resize() has to size the arrays before a row is touched.
 */
#include "platform/host/terminal_image.h"

#include <algorithm>
#include <cstdlib>

namespace host {

// Both dimensions must be at least 1, or the clamps have no valid range. The program's area starts
// at the clamped cursor, so it lies on the screen.
void TerminalImage::reset(int columns, int rows, int cursor_row, int cursor_column) {
  sent = SentState{};
  sent.row = std::clamp(cursor_row, 0, rows - 1);
  sent.column = std::clamp(cursor_column, 0, columns - 1);
  sent.region_bottom = rows - 1;
  erase = PendingErase{};
  drawn = false;
  area_top_ = sent.row;
  area_column_ = sent.column;
  view_top_ = 0;
  columns_ = columns;
  rows_ = rows;
  cells_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), ShownCell{});
  stale_.assign(static_cast<std::size_t>(rows_), 0);
  stale_count_ = 0;
  stale_all_ = true;  // the area's blanks, at the first drawing
}

void TerminalImage::resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  cells_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), ShownCell{});
  stale_.assign(static_cast<std::size_t>(rows_), 0);
  stale_count_ = 0;
  stale_all_ = true;
  sent.row = std::min(sent.row, rows - 1);
  sent.column = std::min(sent.column, columns - 1);
}

void TerminalImage::forget() {
  sent.position_known = false;
  sent.wrap_pending = false;
  sent.attribute = -1;
  sent.region_known = false;
  sent.visible = -1;
  forget_cells();
}

void TerminalImage::forget_cells() {
  std::fill(cells_.begin(), cells_.end(), ShownCell{});
  stale_all_ = true;
}

void TerminalImage::scroll(int top, int bottom, int lines) {
  if (lines == 0 || top > bottom) return;
  const int height = bottom - top + 1;
  const auto row_begin = [this](int row) {
    return cells_.begin() + static_cast<std::ptrdiff_t>(row) * columns_;
  };
  // Rows survive only a scroll shorter than the region. With rows 0 to 24 and 3 lines, rows 3 to
  // 24 move to 0 to 21, and rows 22 to 24 open.
  if (std::abs(lines) < height) {
    if (lines > 0) {
      std::move(row_begin(top + lines), row_begin(bottom + 1), row_begin(top));
      std::move(stale_.begin() + top + lines, stale_.begin() + bottom + 1, stale_.begin() + top);
    } else {
      // Scrolling down, the target overlaps the end of the source, so the copy runs from the last
      // row back; a forward one would overwrite rows not yet moved.
      std::move_backward(row_begin(top), row_begin(bottom + 1 + lines), row_begin(bottom + 1));
      std::move_backward(stale_.begin() + top, stale_.begin() + bottom + 1 + lines,
                         stale_.begin() + bottom + 1);
    }
  }
  const int opened = std::min(std::abs(lines), height);
  if (area_top_ >= top && area_top_ <= bottom) {
    area_top_ -= lines;
    // An area pushed past the region's edge has lost its first row, so it now begins at column 0
    // of the edge row.
    if (area_top_ < top) area_top_ = top, area_column_ = 0;
    if (area_top_ > bottom) area_top_ = bottom, area_column_ = 0;
  } else if (lines > 0 && area_top_ == bottom + 1 && area_column_ == 0) {
    // The area starts just below the rows scrolled (on the mode's last row, where the shell left
    // the cursor): the rows the scroll opens lie between the shell's and the area, and are the
    // program's.
    area_top_ = bottom - opened + 1;
  }
  const int first = lines > 0 ? bottom - opened + 1 : top;
  std::fill(row_begin(first), row_begin(first + opened), ShownCell{' ', normal_attribute, true});
  // The opened rows are blank where the model may hold text: they are to be compared.
  std::fill(stale_.begin() + first, stale_.begin() + first + opened, 1);
  // The move overwrites some flags and duplicates others, so the count is taken anew.
  stale_count_ = static_cast<int>(std::count(stale_.begin(), stale_.end(), 1));
}

void TerminalImage::blank_to_row_end(int row, int column) {
  for (int c = column; c < columns_; ++c) at(row, c) = ShownCell{' ', normal_attribute, true};
}

void TerminalImage::blank_below(int row, int column) {
  // A negative row lies above the screen: the erase then covers all of it, from column 0.
  if (row < 0) row = column = 0;
  for (int r = row; r < rows_; ++r) {
    blank_to_row_end(r, r == row ? column : 0);
    mark_stale(r);
  }
}

void TerminalImage::mark_stale(int row) {
  std::uint8_t& flag = stale_[static_cast<std::size_t>(row)];
  if (flag) return;
  flag = 1;
  ++stale_count_;
}

void TerminalImage::clear_stale() {
  std::fill(stale_.begin(), stale_.end(), 0);
  stale_count_ = 0;
  stale_all_ = false;
}

}  // namespace host
