#pragma once
// The console's screen: the one model of the cells the program addresses (character in code page
// 437 and PC display attribute), its cursor, the cursor's visibility and the scroll region, and the
// encoder that brings the terminal to it. The stand-ins' video memory and VIO calls write the cells
// here; render() sends what changed, in the fewest bytes it finds.
//
// What the terminal shows at start is unknown. A cell goes out once the program has written it,
// whatever the model held; a cell it never wrote is never sent. Scrolls go out as the terminal's
// own scrolls, so that cells unknown here move with them.
//
// The model has the display mode's size, fixed for the run; the terminal may have another size, and
// change it. The mode lies on the terminal with its first column on the terminal's first, and the
// view decides which of its rows the terminal's rows show:
// - at start the mode's rows are the terminal's from the top, unless the shell's cursor lies below
//   the mode's last row: then that row lies on the cursor's row;
// - a terminal with fewer rows than the mode shows a band of them that follows the cursor, by
//   scrolling as the terminal itself would: the window's bottom row comes into view, and the last
//   row, outside the window, when the cursor goes there. A one-row terminal shows the cursor's row;
// - columns beyond the terminal's width are not shown; columns and rows of the terminal beyond the
//   mode are never written, but a resize erases those below the program's first row;
// - after a resize the view moves as the terminal moved its contents (just enough to keep the
//   terminal's cursor in view), the terminal is erased from the program's first written row down (all
//   of it after a change of width, which some terminals answer by rewrapping their lines), and every
//   cell the program wrote is drawn again with the scroll region set anew.
// Rows and columns are 0-based here.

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
  bool shown = false;    // the terminal is known to show it where the view puts it
};

// The terminal's side of the state, in its own rows and columns: what the restore and the resume a
// signal handler writes need.
struct TerminalView {
  int cursor_row = 0;
  int cursor_column = 0;
  bool cursor_visible = true;
  bool has_region = false;  // a scroll region narrower than the screen
  int region_top = 0;
  int region_bottom = 0;
};

// What render() sends: everything, or all but the scroll region, the cursor and its visibility,
// which the restore at exit sets itself.
enum class RenderScope { all, before_restore };

class Screen {
 public:
  // Starts over: a terminal of the given size (capped) with the cursor where the shell left it. The
  // mode takes the terminal's size, with at least two rows; every cell is unknown.
  void reset(int columns, int rows, int cursor_row, int cursor_column);
  // The display mode's size, chosen once by the stand-in before any output: every cell unknown, the
  // mode laid on the terminal anew around the cursor.
  void set_mode(int columns, int rows);
  // The terminal's size changed; the mode keeps its own. See the view above.
  void resize_terminal(int columns, int rows);
  // Another program may have drawn on the terminal: every cell the program wrote goes out again,
  // and the terminal's modes are set anew.
  void repaint();

  // The mode's size.
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int terminal_columns() const { return terminal_columns_; }
  int terminal_rows() const { return terminal_rows_; }

  void put_cell(int row, int column, std::uint8_t character, std::uint8_t attribute);
  const Cell& cell(int row, int column) const;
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

  // Whether render() would send anything.
  bool pending(RenderScope scope = RenderScope::all) const;
  // Appends the bytes that bring the terminal up to date, and takes them as sent.
  void render(std::string& out, RenderScope scope = RenderScope::all);

  TerminalView terminal_view() const;

  // A row of the model as UTF-8, for tests and diagnostics (cells never written as blanks).
  std::string row_text(int row) const;

 private:
  // The terminal's state as last sent.
  struct Sent {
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
  struct Erase {
    bool pending = false;
    int row = 0;
    int column = 0;
  };

  Cell& at(int row, int column) {
    return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                  static_cast<std::size_t>(column)];
  }
  const Cell& at(int row, int column) const {
    return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                  static_cast<std::size_t>(column)];
  }
  bool in_view(int row) const { return row >= view_top_ && row < view_top_ + terminal_rows_; }
  int shown_columns() const { return columns_ < terminal_columns_ ? columns_ : terminal_columns_; }
  // The scroll region the terminal should have: the model's mapped on it, the whole screen when
  // fewer than two of its rows are in view.
  std::pair<int, int> wanted_region() const;
  int view_shift_needed() const;

  void place_view(int terminal_row, int terminal_column);
  void mark_dirty(int row);
  void mark_newly_shown(int row, bool blank_terminal_row);
  void forget_terminal();
  void shift_rows(int top, int bottom, int lines, std::uint8_t character, std::uint8_t attribute,
                  bool terminal_scrolled);

  // The encoder: each appends to out_ and keeps sent_ in step.
  void hide_cursor_first();  // before anything is drawn, while the program hides the cursor
  void encode_cells();
  void encode_row(int row);
  void follow_cursor();
  void scroll_view(int lines);
  void move_to(int row, int column);
  bool bridge(int row, int from, int to, std::string* text) const;
  void line_feeds(int row, int count);
  void send_region(int top, int bottom);
  void send_attribute(std::uint8_t attribute);
  void send_glyph(const Cell& cell);

  int columns_ = 80;
  int rows_ = 25;
  int terminal_columns_ = 80;
  int terminal_rows_ = 25;
  int view_top_ = 0;  // the mode's row on the terminal's first row; negative below the top
  std::vector<Cell> cells_ = std::vector<Cell>(80 * 25);
  std::vector<std::uint8_t> row_dirty_ = std::vector<std::uint8_t>(25);  // a cell to send
  int dirty_rows_ = 0;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  bool cursor_visible_ = true;
  int scroll_top_ = 0;
  int scroll_bottom_ = 24;
  int bells_ = 0;
  bool drawn_ = false;  // something was ever sent: the terminal holds the program's output
  Sent sent_;
  Erase erase_;
  std::string out_;  // encoded, not yet handed out (the scrolls, in order)
};

}  // namespace host
