#include "platform/host/screen_encoder.h"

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

// What the terminal's last column shows of a row cut by a narrower terminal: "»" (code page 437).
constexpr std::uint8_t cut_sign = 0xAF;

bool shows(const ShownCell& shown, const Cell& cell) {
  return shown.known && shown.character == cell.character && shown.attribute == cell.attribute;
}

// How the mode lies on the terminal: the view's arithmetic both the encoder and the queries use.
struct Layout {
  const ScreenModel& model;
  const TerminalImage& image;
  bool area_active;  // the program has drawn, or is drawing: its area is its own

  int view_top() const { return image.view_top(); }
  bool in_view(int row) const { return row >= view_top() && row < view_top() + image.rows(); }
  int shown_columns() const { return std::min(model.columns(), image.columns()); }

  // The scroll region the terminal should have: the model's mapped on it, the whole screen when
  // fewer than two of its rows are in view.
  std::pair<int, int> wanted_region() const {
    const int top = std::max(model.scroll_top() - view_top(), 0);
    const int bottom = std::min(model.scroll_bottom() - view_top(), image.rows() - 1);
    if (top >= bottom) return {0, image.rows() - 1};
    return {top, bottom};
  }
  int view_shift_needed(int cursor_row) const {
    const int last = view_top() + image.rows() - 1;
    if (cursor_row > last) return cursor_row - last;
    if (view_top() > 0 && cursor_row < view_top()) return cursor_row - view_top();
    return 0;
  }
  // The area's last row on the terminal: the row above the mode's last, which stays outside the
  // text window while the program has the screen (a status line there keeps its text).
  int area_bottom() const { return model.rows() - 2 - view_top(); }
  // Whether the terminal's cell is in the program's area.
  bool in_area(int terminal_row, int column) const {
    if (!area_active || terminal_row > area_bottom()) return false;
    return terminal_row > image.area_top() ||
           (terminal_row == image.area_top() && column >= image.area_column());
  }
  // Whether the row has text beyond the terminal's last column.
  bool cut(const Cell* cells) const {
    for (int column = image.columns(); column < model.columns(); ++column) {
      if (cells[column].written && !cells[column].blank()) return true;
    }
    return false;
  }
  // The model's row `row` (or a copy of it) as the terminal is to show it: a cell in the area
  // that the program never wrote as a written blank, and the terminal's last column as the cut
  // sign when the row has text beyond it. `buffer` holds the cells when they differ.
  const Cell* as_shown(int row, const Cell* cells, std::vector<Cell>& buffer) const {
    const int terminal_row = row - view_top();
    const bool in_rows =
        area_active && terminal_row <= area_bottom() && terminal_row >= image.area_top();
    const bool sign = cut(cells);
    if (!in_rows && !sign) return cells;
    buffer.assign(cells, cells + model.columns());
    for (int column = 0; in_rows && column < model.columns(); ++column) {
      if (!buffer[column].written && in_area(terminal_row, column)) {
        buffer[column] = Cell{' ', normal_attribute, true};
      }
    }
    if (sign) buffer[image.columns() - 1] = Cell{cut_sign, normal_attribute, true};
    return buffer.data();
  }
  // Whether a row of cells (the model's row `row`, or a copy of it) has a cell to send.
  bool row_to_send(int row, const Cell* cells, std::vector<Cell>& buffer) const {
    if (!in_view(row)) return false;
    cells = as_shown(row, cells, buffer);
    for (int column = 0; column < shown_columns(); ++column) {
      if (cells[column].written && !shows(image.cell(row - view_top(), column), cells[column])) {
        return true;
      }
    }
    return false;
  }
  TerminalView view() const {
    TerminalView v;
    v.cursor_row = std::clamp(model.cursor_row() - view_top(), 0, image.rows() - 1);
    v.cursor_column = std::min(model.cursor_column(), image.columns() - 1);
    v.cursor_visible = model.cursor_visible();
    const auto [top, bottom] = wanted_region();
    v.has_region = top != 0 || bottom != image.rows() - 1;
    v.region_top = top;
    v.region_bottom = bottom;
    return v;
  }
};

class Encoder {
 public:
  Encoder(ScreenModel& model, TerminalImage& image, std::string& out, bool area_active)
      : model_(model),
        image_(image),
        layout_{model, image, area_active},
        out_(out),
        start_(out.size()) {}

  void render(RenderScope scope);

 private:
  SentState& sent() { return image_.sent; }
  const Cell* model_row(int row) const { return &model_.cell(row, 0); }

  void replay(const ModelScroll& scroll);
  void hide_cursor_first();
  void erase_lines(int row, int column);
  void encode_cells();
  void encode_row(int row, const Cell* cells);
  void follow_cursor(int cursor_row);
  void scroll_view(int lines);
  void move_to(int row, int column, const Cell* cells);
  bool bridge(int row, int from, int to, const Cell* cells, std::string* text) const;
  void line_feeds(int row, int count);
  void send_region(int top, int bottom);
  void send_attribute(std::uint8_t attribute);

  ScreenModel& model_;
  TerminalImage& image_;
  Layout layout_;
  std::string& out_;
  std::size_t start_;
  std::vector<Cell> row_buffer_;
};

void Encoder::render(RenderScope scope) {
  // The scrolls first, in order, each with what was written before it.
  for (const ModelScroll& scroll : model_.scrolls()) replay(scroll);
  PendingErase& erase = image_.erase;
  if (erase.pending) {
    hide_cursor_first();
    send_attribute(normal_attribute);
    if (erase.lines_up > 0) {
      // The area, like the erase, was placed where the rows stand after this scroll.
      const int area_top = image_.area_top();
      const int area_column = image_.area_column();
      send_region(0, image_.rows() - 1);
      line_feeds(image_.rows() - 1, erase.lines_up);
      image_.scroll(0, image_.rows() - 1, erase.lines_up);
      image_.set_area(area_top, area_column);
    }
    if (erase.whole_lines) {
      erase_lines(erase.row, erase.column);
    } else {
      move_to(erase.row, erase.column, nullptr);
      out_ += sequence::erase_below;
    }
    image_.blank_below(erase.row, erase.column);
    erase = PendingErase{};
  }
  if (scope == RenderScope::all) {
    hide_cursor_first();
    // Before the cells, so that moves after it may use line feeds; again after them, in case
    // following the cursor set another.
    const auto [top, bottom] = layout_.wanted_region();
    send_region(top, bottom);
    encode_cells();
    const auto [new_top, new_bottom] = layout_.wanted_region();
    send_region(new_top, new_bottom);
  } else {
    encode_cells();
  }
  for (int bell = 0; bell < model_.bells(); ++bell) out_ += sequence::bell;
  if (scope == RenderScope::all && model_.cursor_visible()) {
    const TerminalView view = layout_.view();
    move_to(view.cursor_row, view.cursor_column, nullptr);
    if (sent().visible != 1) {
      out_ += sequence::show_cursor;
      sent().visible = 1;
    }
  }
  if (out_.size() > start_) image_.drawn = true;
  model_.clear_damage();
}

void Encoder::replay(const ModelScroll& scroll) {
  follow_cursor(scroll.cursor_row);
  const int view_top = image_.view_top();
  const int height = scroll.bottom - scroll.top + 1;
  const int terminal_top = std::max(scroll.top - view_top, 0);
  const int terminal_bottom = std::min(scroll.bottom - view_top, image_.rows() - 1);
  if (scroll.lines >= height || terminal_bottom <= terminal_top) {
    // A one-row window, a blanked window or rows out of view: the terminal does not scroll, and
    // every row in view is compared with the model's at the end (a blanked row goes as an erase).
    image_.mark_all_stale();
    return;
  }
  // What was written before the scroll goes up with it.
  for (std::size_t i = 0; i < scroll.before_rows.size(); ++i) {
    encode_row(scroll.before_rows[i],
               scroll.before.data() + i * static_cast<std::size_t>(model_.columns()));
  }
  hide_cursor_first();
  send_region(terminal_top, terminal_bottom);
  send_attribute(normal_attribute);  // the rows that open take the colours in force
  line_feeds(terminal_bottom, scroll.lines);
  image_.scroll(terminal_top, terminal_bottom, scroll.lines);
}

void Encoder::erase_lines(int row, int column) {
  // A terminal that rewraps its lines to a new width (GNU screen) keeps a row's wrap mark through
  // an erase, and would join the rows drawn there when it widens; deleted lines come back without.
  send_region(0, image_.rows() - 1);
  if (column > 0) {
    move_to(row, column, nullptr);
    out_ += sequence::erase_to_line_end;
    ++row;
  }
  if (row >= image_.rows()) return;
  move_to(row, 0, nullptr);
  append_sequence(out_, [&](SequenceWriter& w) { w.delete_lines(image_.rows() - row); });
  sent().position_known = false;  // the cursor goes to the first column on some terminals
}

void Encoder::hide_cursor_first() {
  if (!model_.cursor_visible() && sent().visible != 0) {
    out_ += sequence::hide_cursor;
    sent().visible = 0;
  }
}

void Encoder::encode_cells() {
  follow_cursor(model_.cursor_row());
  const int first = std::max(image_.view_top(), 0);
  const int end = std::min(image_.view_top() + image_.rows(), model_.rows());
  for (int row = first; row < end; ++row) {
    if (model_.row_dirty(row) || image_.stale(row - image_.view_top())) {
      encode_row(row, model_row(row));
    }
  }
  image_.clear_stale();
}

void Encoder::encode_row(int row, const Cell* cells) {
  if (!layout_.in_view(row)) return;
  cells = layout_.as_shown(row, cells, row_buffer_);
  hide_cursor_first();
  const int terminal_row = row - image_.view_top();
  const int width = layout_.shown_columns();
  const auto to_send = [&](int column) {
    return cells[column].written && !shows(image_.cell(terminal_row, column), cells[column]);
  };
  // The row's end from `tail` on is written blanks, which one erase to the line's end can send when
  // the mode reaches the terminal's right edge.
  int tail = width + 1;
  if (model_.columns() >= image_.columns()) {
    tail = width;
    while (tail > 0 && cells[tail - 1].blank()) --tail;
  }
  for (int column = 0; column < width; ++column) {
    if (!to_send(column)) continue;
    if (column >= tail) {
      int count = 0;
      for (int c = column; c < width; ++c) count += to_send(c) ? 1 : 0;
      if (count >= 3) {
        move_to(terminal_row, column, cells);
        send_attribute(normal_attribute);
        out_ += sequence::erase_to_line_end;
        image_.blank_to_row_end(terminal_row, column);
        return;
      }
    }
    const Cell& cell = cells[column];
    move_to(terminal_row, column, cells);
    send_attribute(cell.attribute);
    append_utf8(out_, cp437_to_unicode(cell.character));
    image_.show(terminal_row, column, cell.character, cell.attribute);
    if (column + 1 == image_.columns()) {
      sent().wrap_pending = true;  // the terminal's cursor stays on the last column
    } else {
      sent().column = column + 1;
    }
  }
}

void Encoder::follow_cursor(int cursor_row) {
  const int lines = layout_.view_shift_needed(cursor_row);
  if (lines != 0) scroll_view(lines);
}

void Encoder::scroll_view(int lines) {
  hide_cursor_first();
  const int rows = image_.rows();
  if (std::abs(lines) >= rows) {
    // Nothing in view stays: erase the terminal (the view then covers it all) and draw the band.
    send_attribute(normal_attribute);
    move_to(0, 0, nullptr);
    out_ += sequence::erase_below;
    image_.blank_below(0, 0);
    image_.set_view_top(image_.view_top() + lines);
    return;
  }
  send_region(0, rows - 1);
  send_attribute(normal_attribute);
  if (lines > 0) {
    line_feeds(rows - 1, lines);
  } else {
    move_to(0, 0, nullptr);
    for (int i = 0; i < -lines; ++i) out_ += sequence::reverse_index;
  }
  image_.scroll(0, rows - 1, lines);
  image_.set_view_top(image_.view_top() + lines);
}

void Encoder::line_feeds(int row, int count) {
  // Each line feed on the region's bottom row scrolls the region; the tty may add a carriage
  // return, which is why the cursor goes to the first column first.
  const SentState& s = sent();
  if (s.position_known && s.row == row) {
    out_ += (s.column == 0 && !s.wrap_pending) ? "\n" : "\r\n";
  } else {
    move_to(row, 0, nullptr);
    out_ += "\n";
  }
  for (int i = 1; i < count; ++i) out_ += "\n";
  sent().position_known = true;
  sent().row = row;
  sent().column = 0;
  sent().wrap_pending = false;
}

bool Encoder::bridge(int row, int from, int to, const Cell* cells, std::string* text) const {
  // The cells between are rewritten as they are: known, shown, in the colours in force. `cells` is
  // the row being drawn, or null for the model's row there.
  const int model_row = row + image_.view_top();
  if (model_row < 0 || model_row >= model_.rows() || to > layout_.shown_columns()) return false;
  if (cells == nullptr) cells = &model_.cell(model_row, 0);
  for (int column = from; column < to; ++column) {
    const Cell& cell = cells[column];
    if (!cell.written || !shows(image_.cell(row, column), cell) ||
        cell.attribute != image_.sent.attribute) {
      return false;
    }
    if (text != nullptr) append_utf8(*text, cp437_to_unicode(cell.character));
  }
  return true;
}

// `cells` is the target row's, as being drawn, or null for the model's row there.
void Encoder::move_to(int row, int column, const Cell* cells) {
  const SentState& s = sent();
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
    if (column == 0 || bridge(row, 0, column, cells, &bridged)) consider(bridged);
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
      if (bridge(row, s.column, column, cells, &bridged)) consider(bridged);
    }
    if (!s.wrap_pending && column == s.column - 1) consider("\b");
  }
  // A line feed moves down unless the cursor is on the region's bottom row or the screen's last.
  if (s.position_known && s.region_known && row == s.row + 1 && s.row != s.region_bottom &&
      s.row < image_.rows() - 1) {
    from_line_start("\r\n");
  }
  out_ += best;
  sent().position_known = true;
  sent().row = row;
  sent().column = column;
  sent().wrap_pending = false;
}

void Encoder::send_region(int top, int bottom) {
  SentState& s = sent();
  if (s.region_known && s.region_top == top && s.region_bottom == bottom) return;
  if (top == 0 && bottom == image_.rows() - 1) {
    out_ += sequence::full_scroll_region;
  } else {
    append_sequence(out_, [&](SequenceWriter& w) { w.scroll_region(top, bottom); });
  }
  s.region_known = true;
  s.region_top = top;
  s.region_bottom = bottom;
  s.position_known = false;  // DECSTBM homes the cursor on most terminals, not on all
}

void Encoder::send_attribute(std::uint8_t attribute) {
  if (sent().attribute == attribute) return;
  append_sequence(out_, [&](SequenceWriter& w) { w.attribute(attribute); });
  sent().attribute = attribute;
}

// Where the mode's rows lie for a cursor on the terminal's row: the mode's first row on the
// terminal's first, unless the cursor lies below the mode's last row.
void place_view(ScreenModel& model, TerminalImage& image, int terminal_row, int terminal_column) {
  image.set_view_top(std::min(0, model.rows() - 1 - terminal_row));
  model.set_cursor(terminal_row + image.view_top(),
                   std::clamp(terminal_column, 0, model.columns() - 1));
}

}  // namespace

void start_screen(ScreenModel& model, TerminalImage& image, int columns, int rows, int cursor_row,
                  int cursor_column) {
  columns = std::clamp(columns, 1, max_columns);
  rows = std::clamp(rows, 1, max_rows);
  image.reset(columns, rows, cursor_row, cursor_column);
  model.reset(columns, rows, image.sent.row, image.sent.column);
  model.set_cursor_visible(true);
  place_view(model, image, image.sent.row, image.sent.column);
}

void lay_mode(ScreenModel& model, TerminalImage& image, int columns, int rows) {
  const int terminal_row = model.cursor_row() - image.view_top();
  const int terminal_column = model.cursor_column();
  model.reset(columns, rows, 0, 0);
  image.forget_cells();
  place_view(model, image, terminal_row, terminal_column);
}

namespace {

// The terminal rows the terminal's row `row` takes at `columns` once a terminal rewraps what it
// shows of it (up to its last character known to stand there). The program ends each row with a
// move, never a wrap, so a wider terminal joins none of them.
int rewrapped_rows(const TerminalImage& image, int row, int columns) {
  // A row the image does not hold (the area's first row scrolled off the top, a cursor below the
  // old bottom) shows nothing known: one row.
  if (row < 0 || row >= image.rows()) return 1;
  int length = 0;
  for (int column = image.columns() - 1; column >= 0 && length == 0; --column) {
    const ShownCell& cell = image.cell(row, column);
    if (cell.known && cell.character != ' ' && cell.character != 0) length = column + 1;
  }
  return length > columns ? (length + columns - 1) / columns : 1;
}

// Where the resize put the program's area, from the cursor's answer: the area's first row on the
// terminal now (`top`), and the highest row an old copy of it may take (`erase`). The rows between
// the area's first and the cursor's moved as one with the cursor; a terminal that rewraps them may
// have made more rows of them.
struct AreaAfterResize {
  int top = 0;
  int erase = 0;
};
AreaAfterResize area_after_resize(const TerminalImage& image, const CursorAnswer& answer,
                                  int columns, Rewrap rewrap) {
  const int area_row = image.area_top();
  const int cursor_row = image.sent.row;
  const auto top = [&](bool rewrapped) {
    const auto height = [&](int row) { return rewrapped ? rewrapped_rows(image, row, columns) : 1; };
    int offset = rewrapped ? -(image.sent.column / columns) : 0;  // the cursor's row wrapped too
    for (int row = area_row; row < cursor_row; ++row) offset -= height(row);
    for (int row = cursor_row; row < area_row; ++row) offset += height(row);
    return answer.row + offset;
  };
  switch (rewrap) {
    case Rewrap::no:
      return {top(false), top(false)};
    case Rewrap::yes:
      return {top(true), top(true)};
    case Rewrap::unknown:
      break;
  }
  // Drawn where the rows stay when not rewrapped, erased from where they would go when rewrapped.
  return {top(false), std::min(top(false), top(true))};
}

}  // namespace

void resize_terminal(ScreenModel& model, TerminalImage& image, int columns, int rows,
                     const std::optional<CursorAnswer>& cursor, Rewrap rewrap) {
  columns = std::clamp(columns, 1, max_columns);
  rows = std::clamp(rows, 1, max_rows);
  if (columns == image.columns() && rows == image.rows()) return;
  const bool answered = cursor && image.drawn && image.sent.position_known &&
                        cursor->row >= 0 && cursor->row < rows && cursor->column >= 0 &&
                        cursor->column < columns;
  // Only a shorter terminal, or rows rewrapped into more, push the area's first row out at the top:
  // an answer that says so otherwise comes from a terminal that moved its cursor on its own (one
  // that blanks itself on a resize), and tells nothing.
  const auto plausible = [&](const AreaAfterResize& area) {
    return area.erase >= 0 || image.area_top() <= 0 || rows < image.rows() ||
           (columns < image.columns() && rewrap != Rewrap::no);
  };
  std::optional<AreaAfterResize> area;
  if (answered) area = area_after_resize(image, *cursor, columns, rewrap);
  if (area && plausible(*area)) {
    const int area_row = image.area_top() + image.view_top();
    const int area_column = image.area_column();
    image.resize(columns, rows);
    // A terminal as tall as the mode may push rows of it out at its top too (tmux, rewrapping at
    // its bottom): the mode's rows above the area (the shell's) may go out of view.
    const int low = rows >= model.rows() ? model.rows() - rows : 0;
    const int high = rows >= model.rows() ? std::max(0, area_row) : model.rows() - rows;
    const int view_top = std::clamp(area_row - area->top, low, high);
    // The area lower than the mode's first row allows (the terminal took a flush's line feeds after
    // it had reset its scroll region, or brought rows back from its history): the window's scrolls
    // would leave the rows above the mode standing and take the shell's below them. The terminal
    // scrolls up first instead, as it would have, and the mode starts on its first row.
    const int lines_up = std::max(0, -view_top);
    image.set_view_top(view_top + lines_up);
    // The area's first row as the view now puts it; the erase starts at the highest of it and the
    // rows the terminal may have moved the area to, so that none leaves an old copy.
    const int new_top = area_row - image.view_top();
    PendingErase erase{true, std::min(area->erase - lines_up, new_top), 0};
    erase.lines_up = lines_up;
    if (erase.row == area->erase - lines_up && erase.row == new_top) erase.column = area_column;
    if (erase.column >= columns) ++erase.row, erase.column = 0;
    if (erase.row < 0) erase.row = erase.column = 0;
    if (new_top >= 0) {
      image.set_area(new_top, area_column < columns ? area_column : 0);
    } else {
      image.set_area(0, 0);
    }
    image.forget();
    erase.whole_lines = true;
    image.erase = erase.row < rows ? erase : PendingErase{};
    model.discard_scrolls();
    return;
  }
  // The terminal keeps its cursor in view by pushing its top rows out: the view follows it.
  const int cursor_on_terminal =
      image.sent.position_known ? image.sent.row : model.cursor_row() - image.view_top();
  const int pushed = std::max(0, cursor_on_terminal - (rows - 1));
  const int old_view = image.view_top();
  const int old_columns = image.columns();
  image.resize(columns, rows);
  const int low = rows >= model.rows() ? model.rows() - rows : 0;
  const int high = rows >= model.rows() ? 0 : model.rows() - rows;
  image.set_view_top(std::clamp(old_view + pushed, low, high));
  if (!image.drawn) {
    image.sent.region_top = 0;
    image.sent.region_bottom = rows - 1;
    return;
  }

  // The program's text stood from its first written row on, and the terminal has kept it there or
  // moved it as far as the view moved, or less: erase from the higher of the two places down, so
  // that no old copy of it stays. A terminal that rewraps its lines to a new width (tmux) moves
  // them further, by as many rows as it wrapped: then the whole screen goes.
  PendingErase erase;
  if (columns != old_columns) erase = PendingErase{true, 0, 0};
  for (int row = 0; row < model.rows() && !erase.pending; ++row) {
    for (int column = 0; column < model.columns(); ++column) {
      if (!model.cell(row, column).written) continue;
      int top = std::min(row - old_view, row - image.view_top());
      int left = column;
      if (top < 0) top = left = 0;
      if (left >= columns) {
        ++top;
        left = 0;
      }
      if (top < rows) erase = PendingErase{true, top, left};
      break;
    }
  }
  image.forget();
  erase.whole_lines = true;
  image.erase = erase;
  model.discard_scrolls();
}

void repaint(ScreenModel& model, TerminalImage& image) {
  if (!image.drawn) return;
  image.forget();
  model.discard_scrolls();
}

void continued_at(TerminalImage& image, const CursorAnswer& cursor) {
  if (!image.drawn || cursor.row != image.rows() - 1 || cursor.column != 0) return;
  image.forget();
  image.erase = PendingErase{true, 0, 0, true};
}

bool pending(const ScreenModel& model, const TerminalImage& image, RenderScope scope) {
  const Layout layout{model, image, image.drawn};
  std::vector<Cell> buffer;
  if (!model.scrolls().empty() || model.bells() > 0 || image.erase.pending) return true;
  if (layout.view_shift_needed(model.cursor_row()) != 0) return true;
  if (model.damaged() || image.any_stale()) {
    const int first = std::max(image.view_top(), 0);
    const int end = std::min(image.view_top() + image.rows(), model.rows());
    for (int row = first; row < end; ++row) {
      if ((model.row_dirty(row) || image.stale(row - image.view_top())) &&
          layout.row_to_send(row, &model.cell(row, 0), buffer)) {
        return true;
      }
    }
  }
  if (scope == RenderScope::before_restore) return false;
  const SentState& sent = image.sent;
  const auto [top, bottom] = layout.wanted_region();
  if (!sent.region_known || sent.region_top != top || sent.region_bottom != bottom) return true;
  if (!model.cursor_visible()) return sent.visible != 0;
  const TerminalView view = layout.view();
  return sent.visible != 1 || !sent.position_known || sent.wrap_pending ||
         sent.row != view.cursor_row || sent.column != view.cursor_column;
}

void render(ScreenModel& model, TerminalImage& image, std::string& out, RenderScope scope) {
  // The area is the program's from its first drawing on.
  const bool area_active = image.drawn || pending(model, image, scope);
  Encoder(model, image, out, area_active).render(scope);
}

TerminalView terminal_view(const ScreenModel& model, const TerminalImage& image) {
  return Layout{model, image, image.drawn}.view();
}

}  // namespace host
