#pragma once
// The screen model: what the program wrote. The cells of the display mode (character in code page
// 437 and PC display attribute), the cursor and its visibility, the scroll region, the teletype that
// shows text written through a standard handle, and a damage record of what changed since the last
// flush: the rows with a changed cell, and the full-width scrolls in the order they happened. The
// stand-ins' video memory and VIO calls write here, and nothing here writes a terminal byte: the
// encoder (screen_encoder.h) turns the damage into bytes at a flush.
// Rows and columns are 0-based.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/host/attribute.h"

namespace host {

// The largest terminal the host takes: a terminal that reports more columns or rows counts as this
// many. No screen anyone reads holds more, and the model stays within a few megabytes.
inline constexpr int max_columns = 1000;
inline constexpr int max_rows = 1000;

// A terminal's size as the host takes it from what the terminal reports: each dimension capped at
// the largest, and one reported as 0 (an unsized pty) taken as 80 columns or 25 rows.
struct TerminalSize {
  int columns = 80;
  int rows = 25;
};
inline TerminalSize terminal_size(unsigned columns, unsigned rows) {
  TerminalSize size;
  if (columns > 0) size.columns = columns < max_columns ? static_cast<int>(columns) : max_columns;
  if (rows > 0) size.rows = rows < max_rows ? static_cast<int>(rows) : max_rows;
  return size;
}

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = normal_attribute;
  bool written = false;  // the program wrote it (or blanked it by a scroll)

  bool blank() const { return written && character == ' ' && attribute == normal_attribute; }
};

// A scroll of whole rows, as the terminal's own line feeds would make it. `before` holds the rows
// that had changed cells when it happened, as they were then (`before_rows` names them), so that
// they can be drawn before the terminal scrolls them.
struct ModelScroll {
  int top = 0;
  int bottom = 0;
  int lines = 0;
  int cursor_row = 0;  // the cursor's row when it happened
  std::vector<int> before_rows;
  std::vector<Cell> before;
};

class ScreenModel {
 public:
  // Starts over in a mode of the given size (at least two rows) with the cursor at the cell; every
  // cell unwritten, the scroll region the whole mode, the damage record empty.
  void reset(int columns, int rows, int cursor_row, int cursor_column);

  int columns() const { return columns_; }
  int rows() const { return rows_; }

  void put_cell(int row, int column, std::uint8_t character, std::uint8_t attribute);
  const Cell& cell(int row, int column) const { return at(row, column); }
  // Scrolls the rectangle up by `lines` (its height or more blanks it), filling the rows that open
  // at its bottom.
  void scroll_up(int top, int left, int bottom, int right, int lines, std::uint8_t character,
                 std::uint8_t attribute);

  // The column may be columns(): past the row's last column, where a terminal's wrap waits.
  void set_cursor(int row, int column);
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  void set_cursor_visible(bool visible) { cursor_visible_ = visible; }
  bool cursor_visible() const { return cursor_visible_; }

  // The rows that line feeds scroll; reset_scroll_region() makes it the whole mode.
  void set_scroll_region(int top, int bottom);
  void reset_scroll_region() { set_scroll_region(0, rows_ - 1); }
  int scroll_top() const { return scroll_top_; }
  int scroll_bottom() const { return scroll_bottom_; }

  // Text written to the console through a standard handle, shown as a terminal's teletype shows it:
  // printable bytes (code page 437) with the wrap waiting past the last column, CR, LF (scrolling
  // the scroll region at its bottom), backspace, tab and bell.
  void teletype(std::span<const std::uint8_t> bytes);

  void ring_bell() { ++bells_; }

  // The damage record since clear_damage().
  bool damaged() const { return dirty_rows_ > 0 || !scrolls_.empty() || bells_ > 0; }
  bool row_dirty(int row) const { return row_dirty_[static_cast<std::size_t>(row)] != 0; }
  const std::vector<ModelScroll>& scrolls() const { return scrolls_; }
  int bells() const { return bells_; }
  void clear_damage();
  // The scrolls are not to go out (the terminal is to be drawn again whole).
  void discard_scrolls() { scrolls_.clear(); }

  // A row as UTF-8, for tests and diagnostics (cells never written as blanks).
  std::string row_text(int row) const;

 private:
  Cell& at(int row, int column) {
    return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                  static_cast<std::size_t>(column)];
  }
  const Cell& at(int row, int column) const {
    return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                  static_cast<std::size_t>(column)];
  }
  void mark_dirty(int row);

  int columns_ = 80;
  int rows_ = 25;
  std::vector<Cell> cells_ = std::vector<Cell>(80 * 25);
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  bool cursor_visible_ = true;
  int scroll_top_ = 0;
  int scroll_bottom_ = 24;

  std::vector<std::uint8_t> row_dirty_ = std::vector<std::uint8_t>(25);
  int dirty_rows_ = 0;
  std::vector<ModelScroll> scrolls_;
  int bells_ = 0;
};

}  // namespace host
