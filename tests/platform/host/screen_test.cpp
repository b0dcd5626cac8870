// The screen's encoder: the bytes one flush sends for a change, byte for byte. Each case draws its
// `before` and flushes it (the cursor hidden), then makes its change; the next flush must send
// exactly `bytes`.
#include "platform/host/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using host::Screen;

void write(Screen& s, int row, int column, std::string_view text) {
  for (const char c : text) s.put_cell(row, column++, static_cast<std::uint8_t>(c), 7);
}

// A 20 x 6 terminal, the cursor at the top left, hidden as the programs hide it.
Screen hidden_screen() {
  Screen s;
  s.reset(20, 6, 0, 0);
  s.set_cursor_visible(false);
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

}  // namespace
