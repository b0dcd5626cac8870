#pragma once
// The terminal image: what the terminal is known to show. Its size, where the display mode lies on
// it (the mode's row on the terminal's first row), each of its cells as known or unknown (at start
// all are unknown: the host cannot read a terminal), and its state as last sent: cursor, attribute,
// scroll region, cursor visibility. Only the encoder changes it, as it writes bytes, and the host's
// layout calls when the terminal changed behind the program's back. Terminal rows and columns,
// 0-based.

#include <cstdint>
#include <vector>

#include "platform/host/attribute.h"

namespace host {

struct ShownCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = normal_attribute;
  bool known = false;
};

// The terminal's state as last sent.
struct SentState {
  bool position_known = true;
  int row = 0;
  int column = 0;
  bool wrap_pending = false;  // the last column was written: a character now would wrap
  int attribute = -1;         // -1: unknown
  bool region_known = true;
  int region_top = 0;
  int region_bottom = 0;
  int visible = 1;  // -1: unknown
};

// An erase from a cell to the screen's end that the next flush sends first. `whole_lines`: the
// rows below the cell's go as deleted lines, which opens them anew (their wrap marks gone).
// `lines_up`: the whole screen scrolls up by that many rows before it (its top rows into the
// terminal's history); the cell is where the rows stand after the scroll.
struct PendingErase {
  bool pending = false;
  int row = 0;
  int column = 0;
  bool whole_lines = false;
  int lines_up = 0;
};

class TerminalImage {
 public:
  // A terminal of the given size with its cursor at the cell; every cell unknown, nothing drawn.
  void reset(int columns, int rows, int cursor_row, int cursor_column);
  // The terminal took another size: its cells are unknown, its state as last sent kept but for
  // what the new size bounds.
  void resize(int columns, int rows);
  // The terminal may have been changed by someone else: every cell and every state unknown.
  void forget();
  // Every cell unknown (the mode laid on it anew), the state as sent kept.
  void forget_cells();

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int view_top() const { return view_top_; }  // negative: the mode starts below the first row
  void set_view_top(int top) { view_top_ = top; }

  const ShownCell& cell(int row, int column) const { return at(row, column); }
  void show(int row, int column, std::uint8_t character, std::uint8_t attribute) {
    at(row, column) = ShownCell{character, attribute, true};
  }
  // What the terminal's own scroll of rows top..bottom by `lines` (down when negative) leaves: the
  // rows move, those that open are blank.
  void scroll(int top, int bottom, int lines);
  // An erase: from the cell to the row's end, or to the screen's end. Erased cells are blank.
  void blank_to_row_end(int row, int column);
  void blank_below(int row, int column);

  // Rows whose cells changed here without being compared with the model's since: the encoder
  // checks them at its next flush.
  bool stale(int row) const { return stale_all_ || stale_[static_cast<std::size_t>(row)] != 0; }
  bool any_stale() const { return stale_all_ || stale_count_ > 0; }
  void mark_stale(int row);
  void mark_all_stale() { stale_all_ = true; }
  void clear_stale();

  // Where the program's area begins: the cell where it started, moved up as the terminal scrolls
  // it; started below the rows a scroll takes, the rows it opens join the area. The area reaches
  // down to the row above the mode's last (the encoder's side of it).
  int area_top() const { return area_top_; }
  int area_column() const { return area_column_; }
  void set_area(int row, int column) {
    area_top_ = row;
    area_column_ = column;
  }

  SentState sent;
  PendingErase erase;
  bool drawn = false;  // something was ever sent: the terminal holds the program's output

 private:
  ShownCell& at(int row, int column) {
    return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                  static_cast<std::size_t>(column)];
  }
  const ShownCell& at(int row, int column) const {
    return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                  static_cast<std::size_t>(column)];
  }

  int columns_ = 80;
  int rows_ = 25;
  int view_top_ = 0;
  int area_top_ = 0;
  int area_column_ = 0;
  // Sized by reset, never at load: a global image allocates nothing before main.
  std::vector<ShownCell> cells_;
  std::vector<std::uint8_t> stale_;
  int stale_count_ = 0;
  bool stale_all_ = false;
};

}  // namespace host
