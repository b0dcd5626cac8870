// The screen's encoder: the bytes one flush sends for a change, byte for byte. Each case draws its
// `before` and flushes it (the cursor hidden), then makes its change; the next flush must send
// exactly `bytes`.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/host/screen_encoder.h"

namespace {

// The model and the terminal image of one terminal, driven as the stand-ins and a host drive them.
struct Screen {
  host::ScreenModel model;
  host::TerminalImage image;

  void reset(int columns, int rows, int cursor_row, int cursor_column) {
    host::start_screen(model, image, columns, rows, cursor_row, cursor_column);
  }
  void set_mode(int columns, int rows) { host::lay_mode(model, image, columns, rows); }
  void put_cell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
    model.put_cell(row, column, character, attribute);
  }
  void scroll_up(int top, int left, int bottom, int right, int lines, std::uint8_t character,
                 std::uint8_t attribute) {
    model.scroll_up(top, left, bottom, right, lines, character, attribute);
  }
  void set_cursor(int row, int column) { model.set_cursor(row, column); }
  void set_cursor_visible(bool visible) { model.set_cursor_visible(visible); }
  void set_scroll_region(int top, int bottom) { model.set_scroll_region(top, bottom); }
  void reset_scroll_region() { model.reset_scroll_region(); }
  int columns() const { return model.columns(); }
  int rows() const { return model.rows(); }
  bool pending(host::RenderScope scope = host::RenderScope::all) const {
    return host::pending(model, image, scope);
  }
  void render(std::string& out, host::RenderScope scope = host::RenderScope::all) {
    host::render(model, image, out, scope);
  }
  host::TerminalView terminal_view() const { return host::terminal_view(model, image); }
};

void write(Screen& s, int row, int column, std::string_view text) {
  for (const char c : text) s.put_cell(row, column++, static_cast<std::uint8_t>(c), 7);
}

// A 20 x 6 terminal, the cursor at the top left, hidden as the programs hide it. The program's
// area is put below the terminal, so that unwritten cells stay unknown.
Screen hidden_screen() {
  Screen s;
  s.reset(20, 6, 0, 0);
  s.image.set_area(6, 0);
  s.set_cursor_visible(false);
  return s;
}

// A 20 x 6 terminal whose window is rows 0 to 4, the last row below it, the program started with
// the cursor at `row`, `column`, hidden.
Screen window_screen(int row, int column) {
  Screen s;
  s.reset(20, 6, row, column);
  s.set_cursor_visible(false);
  s.set_scroll_region(0, 4);
  return s;
}

struct Case {
  const char* name;
  std::function<void(Screen&)> before;
  std::function<void(Screen&)> change;
  std::string bytes;
};

const Case cases[] = {
    {"BlankWrittenOverUnknownIsSent", [](Screen&) {}, [](Screen& s) { s.put_cell(0, 0, ' ', 7); },
     "\x1b[0m "},
    {"ShownBlanksBridgeAShortGap", [](Screen& s) { write(s, 0, 0, "a  b"); },
     [](Screen& s) {
       write(s, 0, 0, "x");
       write(s, 0, 3, "y");
     },
     "\rx  y"},
    {"LongGapIsAMove", [](Screen& s) { write(s, 0, 0, "a          b"); },
     [](Screen& s) {
       write(s, 0, 0, "x");
       write(s, 0, 11, "y");
     },
     "\rx\x1b[12Gy"},
    {"UnknownGapIsAMove",
     [](Screen& s) {
       write(s, 0, 0, "a");
       write(s, 0, 3, "b");
     },
     [](Screen& s) {
       write(s, 0, 0, "x");
       write(s, 0, 3, "y");
     },
     "\rx\x1b[4Gy"},
    {"NextRowIsCrLf", [](Screen&) {},
     [](Screen& s) {
       write(s, 0, 0, "ab");
       write(s, 1, 0, "cd");
     },
     "\x1b[0mab\r\ncd"},
    {"BlankTailIsAnErase", [](Screen& s) { write(s, 0, 0, "abcdefgh"); },
     [](Screen& s) { write(s, 0, 2, std::string(18, ' ')); }, "\rab\x1b[K"},
    {"ScrollAtTheBottomIsCrLf",
     [](Screen& s) {
       s.set_scroll_region(0, 4);
       write(s, 4, 0, "zz");
     },
     [](Screen& s) {
       write(s, 4, 0, "ab");
       s.scroll_up(0, 0, 4, 19, 1, ' ', 7);
       write(s, 4, 0, "cd");
     },
     "\rab\r\ncd"},
    {"EachLineGoesUpWithItsScroll",
     [](Screen& s) {
       s.set_scroll_region(0, 4);
       write(s, 4, 0, "zz");
     },
     [](Screen& s) {
       for (const char* line : {"ab", "cd"}) {
         write(s, 4, 0, line);
         s.scroll_up(0, 0, 4, 19, 1, ' ', 7);
       }
       write(s, 4, 0, "ef");
     },
     "\rab\r\ncd\r\nef"},
    {"OneRowWindowScrollIsAnErase",
     [](Screen& s) {
       s.set_scroll_region(0, 0);
       write(s, 0, 0, "hello");
     },
     [](Screen& s) { s.scroll_up(0, 0, 0, 19, 1, ' ', 7); }, "\r\x1b[K"},
    {"HiddenCursorMovesNothing", [](Screen&) {}, [](Screen& s) { s.set_cursor(3, 5); }, ""},
    {"UnchangedCellsSendNothing", [](Screen& s) { write(s, 2, 0, "ab"); },
     [](Screen& s) { write(s, 2, 0, "ab"); }, ""},
    // A mode of 10 rows on the 6-row terminal: the view follows the cursor down and up by
    // scrolling the terminal, and draws what comes into view.
    {"ViewFollowsDown",
     [](Screen& s) {
       s.set_mode(20, 10);
       write(s, 0, 0, "a");
     },
     [](Screen& s) {
       s.set_cursor(7, 0);
       write(s, 7, 0, "b");
     },
     "\x1b[6H\n\nb"},
    {"ViewFollowsUp",
     [](Screen& s) {
       s.set_mode(20, 10);
       write(s, 0, 0, "a");
       write(s, 1, 0, "z");
       s.set_cursor(9, 0);
     },
     [](Screen& s) {
       s.set_cursor(1, 0);
       write(s, 1, 1, "c");
     },
     "\x1b[1H\x1bM\x1bM\x1bMzc"},
    {"ShownCursorGoesLast", [](Screen& s) { s.set_cursor_visible(true); },
     [](Screen& s) {
       write(s, 0, 0, "ab");
       s.set_cursor(2, 0);
     },
     "\x1b[0mab\x1b[3H"},
};

TEST(ScreenEncoder, SendsTheShortestBytes) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s = hidden_screen();
    c.before(s);
    std::string ignored;
    s.render(ignored);
    c.change(s);
    std::string bytes;
    EXPECT_EQ(s.pending(), !c.bytes.empty());
    s.render(bytes);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_FALSE(s.pending());
  }
}

// The restore at exit sets the scroll region, the cursor and its visibility; the last flush
// before it sends the cells alone.
TEST(ScreenEncoder, LastFlushLeavesModes) {
  Screen s = hidden_screen();
  s.set_scroll_region(0, 4);
  std::string ignored;
  s.render(ignored);
  s.reset_scroll_region();
  s.set_cursor_visible(true);
  s.set_cursor(5, 0);
  EXPECT_FALSE(s.pending(host::RenderScope::before_restore));
  write(s, 1, 0, "z");
  std::string bytes;
  s.render(bytes, host::RenderScope::before_restore);
  EXPECT_EQ(bytes, "\x1b[2H\x1b[0mz");
  const host::TerminalView view = s.terminal_view();
  EXPECT_FALSE(view.has_region);
  EXPECT_EQ(view.cursor_row, 5);
}

TEST(ScreenSize, CapsWhatATerminalReports) {
  struct SizeCase {
    unsigned columns;
    unsigned rows;
    int taken_columns;
    int taken_rows;
  };
  const SizeCase sizes[] = {
      {0, 0, 80, 25},
      {1, 1, 1, 1},
      {300, 2, 300, 2},
      {1000, 1000, 1000, 1000},
      {1001, 65535, 1000, 1000},
      {65535, 65535, 1000, 1000},
  };
  for (const SizeCase& c : sizes) {
    SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
    const host::TerminalSize size = host::terminal_size(c.columns, c.rows);
    EXPECT_EQ(size.columns, c.taken_columns);
    EXPECT_EQ(size.rows, c.taken_rows);
    Screen s;
    s.reset(size.columns, size.rows, size.rows - 1, 0);
    EXPECT_EQ(s.columns(), c.taken_columns);
    EXPECT_EQ(s.rows(), std::max(c.taken_rows, 2));  // a mode has a row outside its window
  }
}

// The program's area, from the shell's cursor (row 2, column 3) to the row above the mode's last:
// its first drawing blanks what it left unwritten there; a repaint sends the area again, and
// nothing above it or on the last row.
TEST(ScreenArea, UnwrittenCellsShowBlank) {
  Screen s = window_screen(2, 3);
  write(s, 2, 3, "ab");
  std::string first;
  s.render(first);
  EXPECT_EQ(first, "\x1b[?25l\x1b[1;5r\x1b[3;4H\x1b[0mab\x1b[K\r\n\x1b[K\r\n\x1b[K");
  std::string again;
  host::repaint(s.model, s.image);
  s.render(again);
  EXPECT_EQ(again, "\x1b[?25l\x1b[1;5r\x1b[3;4H\x1b[0mab\x1b[K\r\n\x1b[K\r\n\x1b[K");
}

// A resize where the terminal answered where its cursor went. The program's area starts on row 3
// of a 20 x 8 terminal (the shell's lines above it), row 4 holds 18 characters, the cursor is on
// row 6: the erase starts where the area went, and no higher unless the rows between may have
// been rewrapped into more.
TEST(ScreenResize, AreaFollowsTheCursorAnswer) {
  struct ResizeCase {
    const char* name;
    int columns;
    int rows;
    std::optional<host::CursorAnswer> answer;
    host::Rewrap rewrap;
    int erase_row;
    int view_top;
    int lines_up = 0;  // the terminal's whole screen scrolled up first
  };
  using host::Rewrap;
  const ResizeCase cases[] = {
      {"wider", 30, 8, host::CursorAnswer{6, 0}, Rewrap::unknown, 3, 0},
      {"narrower, not rewrapped", 10, 8, host::CursorAnswer{6, 0}, Rewrap::no, 3, 0},
      {"narrower, rewrapped", 10, 8, host::CursorAnswer{7, 0}, Rewrap::yes, 3, 0},
      // As tmux does: the row more pushed out at the top, the shell's rows going up with it.
      {"narrower, rewrapped and pushed", 10, 8, host::CursorAnswer{6, 0}, Rewrap::yes, 2, 1},
      // Row 4 is one row or two: the erase takes the row above the area with it.
      {"narrower, may be rewrapped", 10, 8, host::CursorAnswer{6, 0}, Rewrap::unknown, 2, 0},
      {"narrower, short rows only", 18, 8, host::CursorAnswer{6, 0}, Rewrap::unknown, 3, 0},
      // The terminal pushed two rows out at its top to keep the cursor in view.
      {"shorter", 20, 5, host::CursorAnswer{4, 0}, Rewrap::unknown, 1, 2},
      {"wider, no answer", 30, 8, std::nullopt, Rewrap::unknown, 0, 0},
      {"answer beyond the screen", 30, 8, host::CursorAnswer{8, 0}, Rewrap::unknown, 0, 0},
      // A terminal that blanked itself and homed its cursor: the area cannot have gone up.
      {"wider, homed", 30, 8, host::CursorAnswer{0, 0}, Rewrap::unknown, 0, 0},
      // A taller terminal whose cursor went a row lower (it took a line feed after resetting its
      // scroll region): scrolled up a row, so that the mode starts on the first row.
      {"taller, a row lower", 20, 12, host::CursorAnswer{7, 0}, Rewrap::unknown, 3, 0, 1},
      {"taller", 20, 12, host::CursorAnswer{6, 0}, Rewrap::unknown, 3, 0},
  };
  for (const ResizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s;
    s.reset(20, 8, 3, 0);
    write(s, 3, 0, "short");
    write(s, 4, 0, "xxxxxxxxxxxxxxxxxx");
    write(s, 5, 0, "ab");
    s.set_cursor(6, 0);
    std::string first;
    s.render(first);
    host::resize_terminal(s.model, s.image, c.columns, c.rows, c.answer, c.rewrap);
    EXPECT_EQ(s.image.view_top(), c.view_top);
    std::string again;
    s.render(again);
    // The erase comes first, as deleted lines; the rows above it are left alone.
    const int deleted = c.rows - c.erase_row;
    std::string erase = "\x1b[0m\x1b[r";
    if (c.lines_up > 0) {
      erase += "\x1b[" + std::to_string(c.rows) + "H" + std::string(c.lines_up, '\n');
    }
    erase += "\x1b[" + std::to_string(c.erase_row + 1) + "H\x1b[" +
             (deleted == 1 ? "" : std::to_string(deleted)) + "M";
    EXPECT_EQ(again.rfind(erase, 0), 0u) << testing::PrintToString(again);
    // The area where the scroll left it: the shell's rows above it keep their text.
    if (c.lines_up > 0) {
      EXPECT_EQ(s.image.area_top(), c.erase_row);
    }
  }
}

// Started on the last row, below the window: the rows the program's line ends open at the window's
// bottom are its area, which then goes up with the window's scrolls.
TEST(ScreenArea, StartOnTheLastRow) {
  Screen s = window_screen(5, 0);
  for (const int expected_top : {4, 3}) {
    s.scroll_up(0, 0, 4, 19, 1, ' ', 7);
    write(s, 4, 0, "ab");
    std::string out;
    s.render(out);
    EXPECT_EQ(s.image.area_top(), expected_top);
  }
}

}  // namespace
