/*
 * Keeps a grid of character cells with a cursor and a scroll region, and records what changed
 * since the damage was last cleared. Teletype bytes become cell writes and scrolls, which flag the
 * rows they touch. A full-width scroll takes the rows flagged so far into its own record, so the
 * flags tell only of changes after the latest such scroll, and the scrolls must be replayed in
 * order before the flagged rows. The size set by reset bounds the other methods.
 */
#include "platform/host/screen_model.h"

#include <algorithm>

#include "platform/host/cp437.h"

namespace host {

void ScreenModel::reset(int columns, int rows, int cursor_row, int cursor_column) {
  columns_ = std::clamp(columns, 1, max_columns);
  rows_ = std::clamp(rows, 2, max_rows);
  cells_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), Cell{});
  row_dirty_.assign(static_cast<std::size_t>(rows_), 0);
  dirty_rows_ = 0;
  scrolls_.clear();
  // The cursor is set last, as it is clamped to the new size.
  bells_ = 0;
  scroll_top_ = 0;
  scroll_bottom_ = rows_ - 1;
  set_cursor(cursor_row, cursor_column);
}

void ScreenModel::clear_damage() {
  std::fill(row_dirty_.begin(), row_dirty_.end(), 0);
  dirty_rows_ = 0;
  scrolls_.clear();
  bells_ = 0;
}

void ScreenModel::mark_dirty(int row) {
  // The flag keeps a row from being counted twice, so dirty_rows_ stays the number of flagged
  // rows.
  std::uint8_t& flag = row_dirty_[static_cast<std::size_t>(row)];
  if (flag) return;
  flag = 1;
  ++dirty_rows_;
}

void ScreenModel::put_cell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return;
  Cell& cell = at(row, column);
  // An unwritten cell goes on even when its values match, since it must become written.
  if (cell.written && cell.character == character && cell.attribute == attribute) return;
  cell = Cell{character, attribute, true};
  mark_dirty(row);
}

void ScreenModel::set_cursor(int row, int column) {
  cursor_row_ = std::clamp(row, 0, rows_ - 1);
  // The column may equal columns_: the row is full, and the wrap waits for the next printable
  // byte.
  cursor_column_ = std::clamp(column, 0, columns_);
}

void ScreenModel::set_scroll_region(int top, int bottom) {
  top = std::clamp(top, 0, rows_ - 1);
  // A bottom above the top gives a region of one row.
  bottom = std::clamp(bottom, top, rows_ - 1);
  scroll_top_ = top;
  scroll_bottom_ = bottom;
}

void ScreenModel::scroll_up(int top, int left, int bottom, int right, int lines,
                            std::uint8_t character, std::uint8_t attribute) {
  top = std::clamp(top, 0, rows_ - 1);
  bottom = std::clamp(bottom, 0, rows_ - 1);
  left = std::clamp(left, 0, columns_ - 1);
  right = std::clamp(right, 0, columns_ - 1);
  if (top > bottom || left > right || lines <= 0) return;
  lines = std::min(lines, bottom - top + 1);
  const bool full_width = left == 0 && right == columns_ - 1;
  if (full_width) {
    // The rows changed so far are kept as they were, to be drawn before the terminal scrolls.
    ModelScroll scroll{top, bottom, lines, cursor_row_, {}, {}};
    for (int row = 0; row < rows_; ++row) {
      if (!row_dirty(row)) continue;
      scroll.before_rows.push_back(row);
      scroll.before.insert(scroll.before.end(), &at(row, 0), &at(row, 0) + columns_);
      row_dirty_[static_cast<std::size_t>(row)] = 0;
    }
    dirty_rows_ = 0;
    scrolls_.push_back(std::move(scroll));
  }
  // Going from the top down reads each source row before it is overwritten: with rows 5 to 9 and
  // two lines, 5 to 7 take 7 to 9, then 8 and 9 become blank.
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      at(row, column) = row + lines <= bottom ? at(row + lines, column)
                                              : Cell{character, attribute, true};
    }
    // A full-width scroll is replayed from its record, so its rows need no flag.
    if (!full_width) mark_dirty(row);
  }
}

void ScreenModel::teletype(std::span<const std::uint8_t> bytes) {
  const auto line_feed = [this] {
    if (cursor_row_ == scroll_bottom_) {
      // Outside the region the cursor just moves down, and on the screen's last row it stays.
      scroll_up(scroll_top_, 0, scroll_bottom_, columns_ - 1, 1, ' ', normal_attribute);
    } else if (cursor_row_ < rows_ - 1) {
      ++cursor_row_;
    }
  };
  for (const std::uint8_t byte : bytes) {
    switch (byte) {
      case '\r':
        cursor_column_ = 0;
        break;
      case '\n':
        line_feed();
        cursor_column_ = std::min(cursor_column_, columns_ - 1);
        break;
      case '\b':
        cursor_column_ = std::max(std::min(cursor_column_, columns_ - 1) - 1, 0);
        break;
      case '\t':
        // At 80 columns, column 10 goes to 16, and 75 stops at 79 without wrapping.
        cursor_column_ = std::min((cursor_column_ / 8 + 1) * 8, columns_ - 1);
        break;
      case '\a':
        ring_bell();
        break;
      default:
        if (byte < 0x20) break;  // other controls do nothing on a terminal
        if (cursor_column_ == columns_) {
          cursor_column_ = 0;
          line_feed();
        }
        put_cell(cursor_row_, cursor_column_, byte, normal_attribute);
        ++cursor_column_;
        break;
    }
  }
}

std::string ScreenModel::row_text(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) {
    const Cell& c = at(row, column);
    append_utf8(text, c.written ? cp437_to_unicode(c.character) : U' ');
  }
  return text;
}

}  // namespace host
