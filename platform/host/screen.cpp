#include "platform/host/screen.h"

#include <algorithm>
#include <cstdlib>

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

bool blank(const Cell& cell) {
  return cell.written && cell.character == ' ' && cell.attribute == normal_attribute;
}

bool to_send(const Cell& cell) {
  return cell.written && !cell.shown;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The model

void Screen::reset(int columns, int rows, int cursor_row, int cursor_column) {
  terminal_columns_ = std::clamp(columns, 1, max_columns);
  terminal_rows_ = std::clamp(rows, 1, max_rows);
  sent_ = Sent{};
  sent_.row = std::clamp(cursor_row, 0, terminal_rows_ - 1);
  sent_.column = std::clamp(cursor_column, 0, terminal_columns_ - 1);
  sent_.region_bottom = terminal_rows_ - 1;
  erase_ = Erase{};
  out_.clear();
  bells_ = 0;
  drawn_ = false;
  cursor_visible_ = true;
  view_top_ = 0;
  cursor_row_ = sent_.row;
  cursor_column_ = sent_.column;
  set_mode(terminal_columns_, terminal_rows_);
}

void Screen::set_mode(int columns, int rows) {
  const int terminal_row = cursor_row_ - view_top_;
  const int terminal_column = cursor_column_;
  columns_ = std::clamp(columns, 1, max_columns);
  rows_ = std::clamp(rows, 2, max_rows);
  cells_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), Cell{});
  row_dirty_.assign(static_cast<std::size_t>(rows_), 0);
  dirty_rows_ = 0;
  scroll_top_ = 0;
  scroll_bottom_ = rows_ - 1;
  place_view(terminal_row, terminal_column);
}

void Screen::place_view(int terminal_row, int terminal_column) {
  // The mode's first row on the terminal's first, unless the cursor lies below the mode's last row.
  view_top_ = std::min(0, rows_ - 1 - terminal_row);
  cursor_row_ = std::clamp(terminal_row + view_top_, 0, rows_ - 1);
  cursor_column_ = std::clamp(terminal_column, 0, columns_ - 1);
}

void Screen::resize_terminal(int columns, int rows) {
  columns = std::clamp(columns, 1, max_columns);
  rows = std::clamp(rows, 1, max_rows);
  if (columns == terminal_columns_ && rows == terminal_rows_) return;
  // The terminal keeps its cursor in view by pushing its top rows out: the view follows it.
  const int cursor_on_terminal = sent_.position_known ? sent_.row : cursor_row_ - view_top_;
  const int pushed = std::max(0, cursor_on_terminal - (rows - 1));
  const int old_view = view_top_;
  const int old_columns = terminal_columns_;
  terminal_columns_ = columns;
  terminal_rows_ = rows;
  const int low = rows >= rows_ ? rows_ - rows : 0;
  const int high = rows >= rows_ ? 0 : rows_ - rows;
  view_top_ = std::clamp(old_view + pushed, low, high);
  if (!drawn_) {
    sent_.region_top = 0;
    sent_.region_bottom = rows - 1;
    sent_.row = std::min(sent_.row, rows - 1);
    sent_.column = std::min(sent_.column, columns - 1);
    return;
  }

  // The program's text stood from its first written row on, and the terminal has kept it there or
  // moved it as far as the view moved, or less: erase from the higher of the two places down, so
  // that no old copy of it stays. A terminal that rewraps its lines to a new width (tmux) moves
  // them further, by as many rows as it wrapped: then the whole screen goes.
  erase_ = Erase{};
  if (columns != old_columns) erase_ = Erase{true, 0, 0};
  for (int row = 0; row < rows_ && !erase_.pending; ++row) {
    for (int column = 0; column < columns_; ++column) {
      if (!at(row, column).written) continue;
      int top = std::min(row - old_view, row - view_top_);
      int left = column;
      if (top < 0) top = left = 0;
      if (left >= columns) {
        ++top;
        left = 0;
      }
      if (top < rows) erase_ = Erase{true, top, left};
      break;
    }
  }
  forget_terminal();
}

void Screen::repaint() {
  if (!drawn_) return;
  forget_terminal();
}

void Screen::forget_terminal() {
  out_.clear();  // encoded for a terminal that no longer is as it was
  sent_.position_known = false;
  sent_.wrap_pending = false;
  sent_.attribute = -1;
  sent_.region_known = false;
  sent_.visible = -1;
  for (Cell& cell : cells_) cell.shown = false;
  std::fill(row_dirty_.begin(), row_dirty_.end(), 0);
  dirty_rows_ = 0;
  for (int row = 0; row < rows_; ++row) mark_dirty(row);
}

void Screen::mark_dirty(int row) {
  // Whether the row has a cell to send, in view.
  bool dirty = false;
  if (in_view(row)) {
    for (int column = 0; column < shown_columns() && !dirty; ++column) {
      dirty = to_send(at(row, column));
    }
  }
  std::uint8_t& flag = row_dirty_[static_cast<std::size_t>(row)];
  dirty_rows_ += (dirty ? 1 : 0) - flag;
  flag = dirty ? 1 : 0;
}

void Screen::put_cell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return;
  Cell& cell = at(row, column);
  if (cell.written && cell.character == character && cell.attribute == attribute) return;
  cell = Cell{character, attribute, true, false};
  std::uint8_t& flag = row_dirty_[static_cast<std::size_t>(row)];
  if (!flag && column < shown_columns() && in_view(row)) {
    flag = 1;
    ++dirty_rows_;
  }
}

const Cell& Screen::cell(int row, int column) const {
  return at(row, column);
}

void Screen::set_cursor(int row, int column) {
  cursor_row_ = std::clamp(row, 0, rows_ - 1);
  cursor_column_ = std::clamp(column, 0, columns_);
}

void Screen::set_scroll_region(int top, int bottom) {
  top = std::clamp(top, 0, rows_ - 1);
  bottom = std::clamp(bottom, top, rows_ - 1);
  scroll_top_ = top;
  scroll_bottom_ = bottom;
}

void Screen::shift_rows(int top, int bottom, int lines, std::uint8_t character,
                        std::uint8_t attribute, bool terminal_scrolled) {
  const int last_in_view = view_top_ + terminal_rows_ - 1;
  for (int row = top; row <= bottom; ++row) {
    const int from = row + lines;
    for (int column = 0; column < columns_; ++column) {
      Cell& target = at(row, column);
      if (from <= bottom) {
        target = at(from, column);
        // The terminal moved what it showed of the row along, if the row was in view.
        target.shown = target.shown && terminal_scrolled && from <= last_in_view;
      } else {
        target = Cell{character, attribute, true, false};
      }
    }
  }
  for (int row = top; row <= bottom; ++row) mark_dirty(row);
}

void Screen::mark_newly_shown(int row, bool blank_terminal_row) {
  if (row < 0 || row >= rows_) return;
  for (int column = 0; column < columns_; ++column) {
    Cell& cell = at(row, column);
    cell.shown = blank_terminal_row && blank(cell);
  }
  mark_dirty(row);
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
  if (left != 0 || right != columns_ - 1) {
    // Not a terminal's scroll: moved and blanked in the model, drawn at the next flush. What the
    // program never wrote cannot be drawn; such cells stay unknown where they land.
    for (int row = top; row <= bottom; ++row) {
      for (int column = left; column <= right; ++column) {
        Cell& target = at(row, column);
        if (row + lines <= bottom) {
          target = at(row + lines, column);
          target.shown = false;
        } else {
          target = Cell{character, attribute, true, false};
        }
      }
      mark_dirty(row);
    }
    return;
  }
  follow_cursor();
  const int terminal_top = std::max(top - view_top_, 0);
  const int terminal_bottom = std::min(bottom - view_top_, terminal_rows_ - 1);
  const bool terminal_scrolls = lines < height && terminal_bottom > terminal_top;
  if (!terminal_scrolls) {
    // A one-row window, a blanked window or rows out of view: the model alone moves, and what is
    // in view is drawn again (a blanked row as an erase).
    shift_rows(top, bottom, lines, character, attribute, false);
    return;
  }
  encode_cells();  // what was written before the scroll goes up with it
  hide_cursor_first();
  send_region(terminal_top, terminal_bottom);
  send_attribute(normal_attribute);  // the rows that open take the colours in force
  line_feeds(terminal_bottom, lines);
  shift_rows(top, bottom, lines, character, attribute, true);
  // The rows that opened at the region's bottom are blank on the terminal: the filled rows, or rows
  // of the model that scrolled up from below the view.
  for (int row = std::max(terminal_bottom - lines + 1, terminal_top); row <= terminal_bottom;
       ++row) {
    mark_newly_shown(row + view_top_, true);
  }
}

void Screen::teletype(std::span<const std::uint8_t> bytes) {
  const auto line_feed = [this] {
    if (cursor_row_ == scroll_bottom_) {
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

std::pair<int, int> Screen::wanted_region() const {
  const int top = std::max(scroll_top_ - view_top_, 0);
  const int bottom = std::min(scroll_bottom_ - view_top_, terminal_rows_ - 1);
  if (top >= bottom) return {0, terminal_rows_ - 1};
  return {top, bottom};
}

int Screen::view_shift_needed() const {
  if (cursor_row_ > view_top_ + terminal_rows_ - 1) {
    return cursor_row_ - (view_top_ + terminal_rows_ - 1);
  }
  if (view_top_ > 0 && cursor_row_ < view_top_) return cursor_row_ - view_top_;
  return 0;
}

TerminalView Screen::terminal_view() const {
  TerminalView view;
  view.cursor_row = std::clamp(cursor_row_ - view_top_, 0, terminal_rows_ - 1);
  view.cursor_column = std::min(cursor_column_, terminal_columns_ - 1);
  view.cursor_visible = cursor_visible_;
  const auto [top, bottom] = wanted_region();
  view.has_region = top != 0 || bottom != terminal_rows_ - 1;
  view.region_top = top;
  view.region_bottom = bottom;
  return view;
}

std::string Screen::row_text(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) {
    const Cell& c = at(row, column);
    append_utf8(text, c.written ? cp437_to_unicode(c.character) : U' ');
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// The encoder

bool Screen::pending(RenderScope scope) const {
  if (dirty_rows_ > 0 || !out_.empty() || bells_ > 0 || erase_.pending) return true;
  if (view_shift_needed() != 0) return true;
  if (scope == RenderScope::before_restore) return false;
  const auto [top, bottom] = wanted_region();
  if (!sent_.region_known || sent_.region_top != top || sent_.region_bottom != bottom) return true;
  if (!cursor_visible_) return sent_.visible != 0;
  const TerminalView view = terminal_view();
  return sent_.visible != 1 || !sent_.position_known || sent_.wrap_pending ||
         sent_.row != view.cursor_row || sent_.column != view.cursor_column;
}

void Screen::render(std::string& out, RenderScope scope) {
  if (erase_.pending) {
    hide_cursor_first();
    send_attribute(normal_attribute);
    move_to(erase_.row, erase_.column);
    out_ += sequence::erase_below;
    // What the erase left blank is what a written blank shows.
    for (int row = erase_.row + view_top_; row < view_top_ + terminal_rows_; ++row) {
      if (row < 0 || row >= rows_) continue;
      const int from = row == erase_.row + view_top_ ? erase_.column : 0;
      for (int column = from; column < shown_columns(); ++column) {
        Cell& cell = at(row, column);
        if (blank(cell)) cell.shown = true;
      }
    }
    erase_ = Erase{};
  }
  if (scope == RenderScope::all) {
    hide_cursor_first();
    // Before the cells, so that moves after it may use line feeds; again after them, in case
    // following the cursor set another.
    const auto [top, bottom] = wanted_region();
    send_region(top, bottom);
    encode_cells();
    send_region(wanted_region().first, wanted_region().second);
  } else {
    encode_cells();
  }
  for (; bells_ > 0; --bells_) out_ += sequence::bell;
  if (scope == RenderScope::all && cursor_visible_) {
    const TerminalView view = terminal_view();
    move_to(view.cursor_row, view.cursor_column);
    if (sent_.visible != 1) {
      out_ += sequence::show_cursor;
      sent_.visible = 1;
    }
  }
  if (!out_.empty()) drawn_ = true;
  out += out_;
  out_.clear();
}

void Screen::encode_cells() {
  follow_cursor();
  if (dirty_rows_ == 0) return;
  for (int row = 0; row < rows_; ++row) {
    if (!row_dirty_[static_cast<std::size_t>(row)]) continue;
    row_dirty_[static_cast<std::size_t>(row)] = 0;
    if (in_view(row)) encode_row(row);
  }
  dirty_rows_ = 0;
}

void Screen::hide_cursor_first() {
  if (!cursor_visible_ && sent_.visible != 0) {
    out_ += sequence::hide_cursor;
    sent_.visible = 0;
  }
}

void Screen::encode_row(int row) {
  hide_cursor_first();
  const int terminal_row = row - view_top_;
  const int width = shown_columns();
  // The row's end from `tail` on is written blanks, which one erase to the line's end can send when
  // the mode reaches the terminal's right edge.
  int tail = width + 1;
  if (columns_ >= terminal_columns_) {
    tail = width;
    while (tail > 0 && blank(at(row, tail - 1))) --tail;
  }
  for (int column = 0; column < width; ++column) {
    Cell& cell = at(row, column);
    if (!to_send(cell)) continue;
    if (column >= tail) {
      int count = 0;
      for (int c = column; c < width; ++c) count += to_send(at(row, c)) ? 1 : 0;
      if (count >= 3) {
        move_to(terminal_row, column);
        send_attribute(normal_attribute);
        out_ += sequence::erase_to_line_end;
        for (int c = column; c < width; ++c) at(row, c).shown = true;
        return;
      }
    }
    move_to(terminal_row, column);
    send_attribute(cell.attribute);
    send_glyph(cell);
    cell.shown = true;
    if (column + 1 == terminal_columns_) {
      sent_.wrap_pending = true;  // the terminal's cursor stays on the last column
    } else {
      sent_.column = column + 1;
    }
  }
}

void Screen::follow_cursor() {
  const int lines = view_shift_needed();
  if (lines != 0) scroll_view(lines);
}

void Screen::scroll_view(int lines) {
  hide_cursor_first();
  const int rows = terminal_rows_;
  if (std::abs(lines) >= rows) {
    // Nothing in view stays: erase the terminal (the view then covers it all) and draw the band.
    send_attribute(normal_attribute);
    move_to(0, 0);
    out_ += sequence::erase_below;
    view_top_ += lines;
    for (int row = view_top_; row < view_top_ + rows; ++row) mark_newly_shown(row, true);
    return;
  }
  send_region(0, rows - 1);
  send_attribute(normal_attribute);
  if (lines > 0) {
    line_feeds(rows - 1, lines);
  } else {
    move_to(0, 0);
    for (int i = 0; i < -lines; ++i) out_ += sequence::reverse_index;
  }
  view_top_ += lines;
  const int first_new = lines > 0 ? view_top_ + rows - lines : view_top_;
  for (int row = first_new; row < first_new + std::abs(lines); ++row) {
    if (row >= 0 && row < rows_) mark_newly_shown(row, true);
  }
}

void Screen::line_feeds(int row, int count) {
  // Each line feed on the region's bottom row scrolls the region; the tty may add a carriage
  // return, which is why the cursor goes to the first column first.
  if (sent_.position_known && sent_.row == row) {
    out_ += (sent_.column == 0 && !sent_.wrap_pending) ? "\n" : "\r\n";
  } else {
    move_to(row, 0);
    out_ += "\n";
  }
  for (int i = 1; i < count; ++i) out_ += "\n";
  sent_.position_known = true;
  sent_.row = row;
  sent_.column = 0;
  sent_.wrap_pending = false;
}

bool Screen::bridge(int row, int from, int to, std::string* text) const {
  // The cells between are rewritten as they are: known, shown, in the colours in force.
  const int model_row = row + view_top_;
  if (model_row < 0 || model_row >= rows_ || to > shown_columns()) return false;
  for (int column = from; column < to; ++column) {
    const Cell& cell = at(model_row, column);
    if (!cell.written || !cell.shown || cell.attribute != sent_.attribute) return false;
    if (text != nullptr) append_utf8(*text, cp437_to_unicode(cell.character));
  }
  return true;
}

void Screen::move_to(int row, int column) {
  const Sent& s = sent_;
  if (s.position_known && !s.wrap_pending && s.row == row && s.column == column) return;
  std::string best;
  append_sequence(best, [&](SequenceWriter& w) {
    column == 0 ? w.row_start(row) : w.cursor_position(row, column);
  });
  const auto consider = [&best](const std::string& candidate) {
    if (candidate.size() < best.size()) best = candidate;
  };
  // From the first column of the cursor's row: nothing, blanks and text as they are, or a move.
  const auto from_line_start = [&](std::string prefix) {
    std::string bridged = prefix;
    if (column == 0 || bridge(row, 0, column, &bridged)) consider(bridged);
    append_sequence(prefix, [&](SequenceWriter& w) { w.cursor_forward(column); });
    if (column > 0) consider(prefix);
  };
  if (s.position_known && s.row == row) {
    from_line_start("\r");
    std::string absolute;
    append_sequence(absolute, [&](SequenceWriter& w) { w.cursor_column(column); });
    consider(absolute);
    if (!s.wrap_pending && column > s.column) {
      std::string forward;
      append_sequence(forward, [&](SequenceWriter& w) { w.cursor_forward(column - s.column); });
      consider(forward);
      std::string bridged;
      if (bridge(row, s.column, column, &bridged)) consider(bridged);
    }
    if (!s.wrap_pending && column == s.column - 1) consider("\b");
  }
  // A line feed moves down unless the cursor is on the region's bottom row or the screen's last.
  if (s.position_known && s.region_known && row == s.row + 1 && s.row != s.region_bottom &&
      s.row < terminal_rows_ - 1) {
    from_line_start("\r\n");
  }
  out_ += best;
  sent_.position_known = true;
  sent_.row = row;
  sent_.column = column;
  sent_.wrap_pending = false;
}

void Screen::send_region(int top, int bottom) {
  if (sent_.region_known && sent_.region_top == top && sent_.region_bottom == bottom) return;
  if (top == 0 && bottom == terminal_rows_ - 1) {
    out_ += sequence::full_scroll_region;
  } else {
    append_sequence(out_, [&](SequenceWriter& w) { w.scroll_region(top, bottom); });
  }
  sent_.region_known = true;
  sent_.region_top = top;
  sent_.region_bottom = bottom;
  sent_.position_known = false;  // DECSTBM homes the cursor on most terminals, not on all
}

void Screen::send_attribute(std::uint8_t attribute) {
  if (sent_.attribute == attribute) return;
  append_sequence(out_, [&](SequenceWriter& w) { w.attribute(attribute); });
  sent_.attribute = attribute;
}

void Screen::send_glyph(const Cell& cell) {
  append_utf8(out_, cp437_to_unicode(cell.character));
}

}  // namespace host
