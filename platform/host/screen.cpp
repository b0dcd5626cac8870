#include "platform/host/screen.h"

#include <algorithm>

#include "platform/host/cp437.h"
#include "platform/host/sequence_writer.h"

namespace host {
namespace {

// Appends the sequence that `write` gives a SequenceWriter.
template <class Write>
void append_sequence(std::string& out, Write write) {
  char buffer[32];
  SequenceWriter writer(buffer);
  write(writer);
  out += writer.view();
}

}  // namespace

void Screen::reset(int columns, int rows, int cursor_row, int cursor_column) {
  columns_ = std::max(columns, 1);
  rows_ = std::max(rows, 2);
  cells_.assign(static_cast<std::size_t>(columns_ * rows_), Cell{});
  shown_ = cells_;
  cursor_row_ = std::clamp(cursor_row, 0, rows_ - 1);
  cursor_column_ = std::clamp(cursor_column, 0, columns_ - 1);
  cursor_visible_ = true;
  pending_wrap_ = false;
  scroll_top_ = 0;
  scroll_bottom_ = rows_ - 1;
  bell_pending_ = false;
  shown_row_ = cursor_row_;
  shown_column_ = cursor_column_;
  shown_visible_ = true;
  shown_scroll_top_ = 0;
  shown_scroll_bottom_ = rows_ - 1;
  shown_attribute_ = -1;
  out_.clear();
}

void Screen::put_cell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return;
  at(cells_, row, column) = Cell{character, attribute, true};
}

const Cell& Screen::cell(int row, int column) const {
  return cells_[static_cast<std::size_t>(row * columns_ + column)];
}

void Screen::set_cursor(int row, int column) {
  cursor_row_ = std::clamp(row, 0, rows_ - 1);
  cursor_column_ = std::clamp(column, 0, columns_ - 1);
  pending_wrap_ = false;
}

void Screen::set_scroll_region(int top, int bottom) {
  top = std::clamp(top, 0, rows_ - 1);
  bottom = std::clamp(bottom, top, rows_ - 1);
  scroll_top_ = top;
  scroll_bottom_ = bottom;
}

void Screen::scroll_up(int top, int left, int bottom, int right, int lines, std::uint8_t character,
                       std::uint8_t attribute) {
  top = std::clamp(top, 0, rows_ - 1);
  bottom = std::clamp(bottom, 0, rows_ - 1);
  left = std::clamp(left, 0, columns_ - 1);
  right = std::clamp(right, 0, columns_ - 1);
  if (top > bottom || left > right || lines <= 0) return;
  const int height = bottom - top + 1;
  lines = std::min(lines, height);
  const bool full_width = left == 0 && right == columns_ - 1;
  if (full_width) {
    // Bring the terminal up to date, then let it scroll, so that cells unknown to us move with it.
    flush_cells();
    emit_scroll(top, bottom, lines);
  }
  for (std::vector<Cell>* grid : {&cells_, &shown_}) {
    if (grid == &shown_ && !full_width) break;
    for (int row = top; row <= bottom; ++row) {
      for (int column = left; column <= right; ++column) {
        Cell& target = at(*grid, row, column);
        if (row + lines <= bottom) {
          target = at(*grid, row + lines, column);
        } else if (grid == &cells_) {
          target = Cell{character, attribute, true};
        } else {
          target = Cell{' ', 7, true};  // the terminal opens blank rows in the default colours
        }
      }
    }
  }
}

void Screen::teletype(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    switch (byte) {
      case '\r':
        cursor_column_ = 0;
        pending_wrap_ = false;
        break;
      case '\n':
        if (cursor_row_ == scroll_bottom_) {
          scroll_up(scroll_top_, 0, scroll_bottom_, columns_ - 1, 1, ' ', 7);
        } else if (cursor_row_ < rows_ - 1) {
          ++cursor_row_;
        }
        pending_wrap_ = false;
        break;
      case '\b':
        if (cursor_column_ > 0) --cursor_column_;
        pending_wrap_ = false;
        break;
      case '\t':
        cursor_column_ = std::min((cursor_column_ / 8 + 1) * 8, columns_ - 1);
        break;
      case '\a':
        ring_bell();
        break;
      default:
        if (byte < 0x20) break;  // other controls do nothing on a terminal
        if (pending_wrap_) {
          cursor_column_ = 0;
          pending_wrap_ = false;
          const std::uint8_t line_feed = '\n';
          teletype(std::span(&line_feed, 1));
        }
        put_cell(cursor_row_, cursor_column_, byte, 7);
        if (cursor_column_ == columns_ - 1) {
          pending_wrap_ = true;
        } else {
          ++cursor_column_;
        }
        break;
    }
  }
}

void Screen::move_to(int row, int column) {
  if (row == shown_row_ && column == shown_column_) return;
  append_sequence(out_, [&](SequenceWriter& w) { w.cursor_position(row, column); });
  shown_row_ = row;
  shown_column_ = column;
}

void Screen::set_attribute(std::uint8_t attribute) {
  if (attribute == shown_attribute_) return;
  append_sequence(out_, [&](SequenceWriter& w) { w.attribute(attribute); });
  shown_attribute_ = attribute;
}

void Screen::emit_region() {
  if (scroll_top_ == shown_scroll_top_ && scroll_bottom_ == shown_scroll_bottom_) return;
  if (scroll_top_ != 0 || scroll_bottom_ != rows_ - 1) {
    append_sequence(out_, [&](SequenceWriter& w) { w.scroll_region(scroll_top_, scroll_bottom_); });
  } else {
    out_ += sequence::full_scroll_region;
  }
  shown_scroll_top_ = scroll_top_;
  shown_scroll_bottom_ = scroll_bottom_;
  shown_row_ = -1;  // setting the region homes the cursor
  shown_column_ = -1;
}

void Screen::emit_scroll(int top, int bottom, int lines) {
  const int saved_top = scroll_top_;
  const int saved_bottom = scroll_bottom_;
  scroll_top_ = top;
  scroll_bottom_ = bottom;
  emit_region();
  scroll_top_ = saved_top;
  scroll_bottom_ = saved_bottom;
  set_attribute(7);
  move_to(bottom, 0);
  for (int i = 0; i < lines; ++i) out_ += sequence::index;
}

void Screen::flush_cells() {
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      const Cell& wanted = at(cells_, row, column);
      Cell& shown = at(shown_, row, column);
      if (!wanted.known || wanted == shown) continue;
      move_to(row, column);
      set_attribute(wanted.attribute);
      append_utf8(out_, cp437_to_unicode(wanted.character));
      shown = wanted;
      // Writing the last column leaves the terminal's own wrap pending: position before the next.
      shown_column_ = column + 1 < columns_ ? column + 1 : -1;
    }
  }
}

void Screen::render(std::string& out) {
  flush_cells();
  emit_region();
  if (bell_pending_) {
    out_ += sequence::bell;
    bell_pending_ = false;
  }
  if (!cursor_visible_ && shown_visible_) {
    out_ += sequence::hide_cursor;
    shown_visible_ = false;
  }
  move_to(cursor_row_, cursor_column_);
  if (cursor_visible_ && !shown_visible_) {
    out_ += sequence::show_cursor;
    shown_visible_ = true;
  }
  out += out_;
  out_.clear();
}

std::string Screen::row_text(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) {
    const Cell& c = cells_[static_cast<std::size_t>(row * columns_ + column)];
    append_utf8(text, c.known ? cp437_to_unicode(c.character) : U' ');
  }
  return text;
}

}  // namespace host
