#pragma once
// The console's screen: a shadow of the terminal's cells (character in code page 437 and PC display
// attribute), the cursor, its visibility and the scroll region. Drawing changes only the shadow;
// render() produces the terminal bytes that bring the terminal to the shadow's state, sending only
// what changed. Cells the program never wrote (the shell's text above the program) are unknown to the
// shadow: they are never redrawn, but scrolls move them, since scrolls are sent to the terminal as
// scrolls. Rows and columns are 0-based here.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace host {

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 7;
  bool known = false;  // written by the program (or blanked by one of its scrolls)
  friend bool operator==(const Cell&, const Cell&) = default;
};

class Screen {
 public:
  // Starts over with a screen of the given size whose cells are all unknown.
  void reset(int columns, int rows, int cursor_row, int cursor_column);

  int columns() const { return columns_; }
  int rows() const { return rows_; }

  void put_cell(int row, int column, std::uint8_t character, std::uint8_t attribute);
  const Cell& cell(int row, int column) const;
  // Scrolls the rectangle up by `lines`, filling the rows that open at its bottom.
  void scroll_up(int top, int left, int bottom, int right, int lines, std::uint8_t character,
                 std::uint8_t attribute);

  void set_cursor(int row, int column);
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  void set_cursor_visible(bool visible) { cursor_visible_ = visible; }
  bool cursor_visible() const { return cursor_visible_; }

  // The rows that line feeds scroll (DECSTBM); reset_scroll_region() makes it the whole screen.
  void set_scroll_region(int top, int bottom);
  void reset_scroll_region() { set_scroll_region(0, rows_ - 1); }
  int scroll_top() const { return scroll_top_; }
  int scroll_bottom() const { return scroll_bottom_; }

  // Text written to the console through a standard handle, shown as a terminal's teletype shows it:
  // printable bytes (code page 437) with the terminal's pending wrap, CR, LF (scrolling the scroll
  // region at its bottom), backspace, tab and bell.
  void teletype(std::span<const std::uint8_t> bytes);

  void ring_bell() { bell_pending_ = true; }

  // Appends the bytes that bring the terminal up to date and forgets them.
  void render(std::string& out);

  // A row as UTF-8, for tests and diagnostics (unknown cells as blanks).
  std::string row_text(int row) const;

 private:
  void flush_cells();
  void emit_scroll(int top, int bottom, int lines);
  void move_to(int row, int column);
  void set_attribute(std::uint8_t attribute);
  void emit_region();
  Cell& at(std::vector<Cell>& cells, int row, int column) {
    return cells[static_cast<std::size_t>(row * columns_ + column)];
  }

  int columns_ = 80;
  int rows_ = 25;
  std::vector<Cell> cells_ = std::vector<Cell>(80 * 25);
  std::vector<Cell> shown_ = std::vector<Cell>(80 * 25);  // what the terminal shows, as far as known
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  bool cursor_visible_ = true;
  bool pending_wrap_ = false;  // teletype: the last column was written
  int scroll_top_ = 0;
  int scroll_bottom_ = 24;
  bool bell_pending_ = false;

  // The terminal's state as last sent.
  int shown_row_ = -1;  // -1: unknown, position before the next write
  int shown_column_ = -1;
  bool shown_visible_ = true;
  int shown_scroll_top_ = 0;
  int shown_scroll_bottom_ = 24;
  int shown_attribute_ = -1;
  std::string out_;
};

}  // namespace host
