// The console device as both builds show it: every control character, the deferred wrap, the line
// end and the scroll of the text window, the start on the last row, put_string's one-piece writes,
// and the redirected output's bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/termination.h"
#include "tests/console/console_fixture.h"

namespace {

using console_test::put_bytes;
using console_test::put_chars;
using console_test::run_console;
using console_test::Seen;
using console_test::small_screen;

const std::string kFull(20, 'a');  // one whole line of the 20-column screen

struct ScreenCase {
  const char* name;
  int start_row;  // 1-based, where the shell left the cursor
  int start_column;
  std::string bytes;
  std::vector<std::string> rows;  // rows 1 to 6 afterwards
  int row;                        // the console's cursor afterwards
  int column;
};

// "\f" first clears the window (rows 1 to 5) and homes the cursor; row 6 keeps "row6".
const ScreenCase kScreenCases[] = {
    {"FullLineThenLineEndGivesNoEmptyLine",
     1,
     1,
     "\f" + kFull + "\rb",
     {kFull, "b", "", "", "", "row6"},
     2,
     2},
    {"FullLineThenCharacterWrapsToTheNextRow",
     1,
     1,
     "\f" + kFull + "b",
     {kFull, "b", "", "", "", "row6"},
     2,
     2},
    {"FullLineWaitsInColumnWPlusOne", 1, 1, "\f" + kFull, {kFull, "", "", "", "", "row6"}, 1, 21},
    {"StartsWhereTheShellLeftTheCursor",
     3,
     5,
     "ab",
     {"row1", "row2", "row3ab", "row4", "row5", "row6"},
     3,
     7},
    {"LineEndOnTheBottomRowScrollsTheWindowOnly",
     5,
     1,
     "x\r",
     {"row2", "row3", "row4", "xow5", "", "row6"},
     5,
     1},
    {"WrapOnTheBottomRowScrollsTheWindowOnly",
     5,
     1,
     kFull + "y",
     {"row2", "row3", "row4", kFull, "y", "row6"},
     5,
     2},
    {"StartOnTheLastRowScrollsOnceFirst",
     6,
     1,
     "hi",
     {"row2", "row3", "row4", "row5", "hi", "row6"},
     5,
     3},
    {"StartOnTheLastRowThenLineEnd",
     6,
     1,
     "hi\r",
     {"row3", "row4", "row5", "hi", "", "row6"},
     5,
     1},
    {"LineFeedIsALineEnd", 1, 1, "\fa\nb", {"a", "b", "", "", "", "row6"}, 2, 2},
    {"TabAtColumnOneWritesEightBlanks",
     1,
     1,
     "\f\tb",
     {"        b", "", "", "", "", "row6"},
     1,
     10},
    {"TabAtColumnWWritesOneBlankAndFillsTheLine",
     1,
     1,
     "\f" + std::string(19, 'x') + "\tc",
     {std::string(19, 'x'), "c", "", "", "", "row6"},
     2,
     2},
    {"TabStopsAtWPlusOne",
     1,
     1,
     "\f" + std::string(16, 'x') + "\tc",
     {std::string(16, 'x'), "c", "", "", "", "row6"},
     2,
     2},
    {"TabOnAFullLineWrapsFirst",
     1,
     1,
     "\f" + kFull + "\tc",
     {kFull, "        c", "", "", "", "row6"},
     2,
     10},
    {"BackspaceShowsItsGlyph", 1, 1, "\fa\bb", {"a\u25D8b", "", "", "", "", "row6"}, 1, 4},
    {"BellWritesNothing", 1, 1, "\fa\ab", {"ab", "", "", "", "", "row6"}, 1, 3},
    {"OtherControlsShowTheirGlyphs",
     1,
     1,
     std::string("\fa\0\x1b\x01z", 6),
     {"a \u2190\u263Az", "", "", "", "", "row6"},
     1,
     6},
    {"VerticalTabHomesWithoutClearing",
     1,
     1,
     "\fab\r\rcd\vx",
     {"xb", "", "cd", "", "", "row6"},
     1,
     2},
    {"FormFeedClearsTheWindowOnly", 3, 7, "\f", {"", "", "", "", "", "row6"}, 1, 1},
    {"RightPastColumnWGoesToTheNextRow",
     1,
     1,
     "\f" + std::string(19, 'a') + "\x1c",
     {std::string(19, 'a'), "", "", "", "", "row6"},
     2,
     1},
    {"RightStaysOnTheBottomRow",
     5,
     20,
     "\x1c\x1c",
     {"row1", "row2", "row3", "row4", "row5", "row6"},
     5,
     20},
    {"LeftFromColumnOneGoesToThePreviousRow",
     1,
     1,
     "\fa\r\x1d",
     {"a", "", "", "", "", "row6"},
     1,
     20},
    {"LeftStaysOnTheTopRow", 1, 1, "\f\x1d", {"", "", "", "", "", "row6"}, 1, 1},
    {"LeftFromAFullLine", 1, 1, "\f" + kFull + "\x1d", {kFull, "", "", "", "", "row6"}, 1, 20},
    {"UpStopsAtTheTopRow",
     2,
     3,
     "\x1e\x1e\x1e",
     {"row1", "row2", "row3", "row4", "row5", "row6"},
     1,
     3},
    {"DownStopsAtTheBottomRow",
     4,
     3,
     "\x1f\x1f\x1f",
     {"row1", "row2", "row3", "row4", "row5", "row6"},
     5,
     3},
};

class ScreenOutput : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenOutput, CellsAndCursor) {
  const ScreenCase& c = GetParam();
  Seen seen;
  const fake::Result result = run_console(
      small_screen(c.start_row, c.start_column), [&] { put_chars(c.bytes); }, &seen);
  ASSERT_EQ(result.status, 0);
  for (int row = 1; row <= 6; ++row) EXPECT_EQ(fake::row(row), c.rows[row - 1]) << "row " << row;
  EXPECT_EQ(seen.row, c.row);
  EXPECT_EQ(seen.column, c.column);
  EXPECT_EQ(result.stdout_bytes, "");
}

// put_string writes a piece in one call where it may; the screen must not tell the difference.
TEST_P(ScreenOutput, PutStringGivesTheSameScreen) {
  const ScreenCase& c = GetParam();
  Seen by_char;
  run_console(
      small_screen(c.start_row, c.start_column), [&] { put_chars(c.bytes); }, &by_char);
  std::vector<std::string> expected;
  for (int row = 1; row <= 6; ++row) expected.push_back(fake::row(row));
  // Twice, so that the second piece starts mid-line.
  Seen by_string;
  run_console(
      small_screen(c.start_row, c.start_column),
      [&] {
        put_bytes(std::string_view(c.bytes).substr(0, c.bytes.size() / 2));
        put_bytes(std::string_view(c.bytes).substr(c.bytes.size() / 2));
      },
      &by_string);
  for (int row = 1; row <= 6; ++row) EXPECT_EQ(fake::row(row), expected[row - 1]) << "row " << row;
  EXPECT_EQ(by_string.row, by_char.row);
  EXPECT_EQ(by_string.column, by_char.column);
}

INSTANTIATE_TEST_SUITE_P(Console, ScreenOutput, ::testing::ValuesIn(kScreenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenOutput, WrittenAndBlankedCellsHaveAttributeSeven) {
  run_console(small_screen(5, 1), [] { put_chars("ab\r"); });
  EXPECT_EQ(fake::row(4), "abw5");
  for (int column = 0; column < 20; ++column) {
    const host::Cell& blank = host::screen.cell(4, column);
    EXPECT_TRUE(blank.written);
    EXPECT_EQ(blank.character, ' ');
    EXPECT_EQ(blank.attribute, 7) << column;
  }
  EXPECT_EQ(host::screen.cell(3, 1).attribute, 7);
}

// While the program owns the screen the cursor is hidden and the terminal's scrolling is the text
// window; at the end the cursor shows again at the console's place and the scrolling is whole.
TEST(ScreenOutput, TakeOverAndShutdown) {
  Seen seen;
  run_console(
      small_screen(3, 1), [] { put_chars("ab\rcd"); }, &seen);
  EXPECT_FALSE(seen.host_cursor_visible);
  EXPECT_EQ(seen.scroll_top, 0);
  EXPECT_EQ(seen.scroll_bottom, 4);
  EXPECT_TRUE(host::screen.cursor_visible());
  EXPECT_EQ(host::screen.scroll_top(), 0);
  EXPECT_EQ(host::screen.scroll_bottom(), 5);
  EXPECT_EQ(host::screen.cursor_row(), 3);
  EXPECT_EQ(host::screen.cursor_column(), 2);
}

// Without output the screen is never taken over: nothing changes, not even the cursor.
TEST(ScreenOutput, NoOutputChangesNothing) {
  Seen seen;
  run_console(
      small_screen(6, 4), [] {}, &seen);
  EXPECT_TRUE(seen.host_cursor_visible);
  EXPECT_EQ(seen.scroll_bottom, 5);
  EXPECT_EQ(fake::row(1), "row1");
  EXPECT_EQ(host::screen.cursor_row(), 5);
  EXPECT_EQ(host::screen.cursor_column(), 3);
}

// The text of a fatal report goes through standard output; on the bottom row its line ends scroll
// the window alone, and the console's row stays in step.
TEST(ScreenOutput, SystemLineEndsScrollTheWindow) {
  fake::Config config = small_screen(5, 1);
  config.columns = 80;
  config.later_keys = {fake::key('k')};
  run_console(config, [] {
    put_chars("ab");
    rt::run_error(11);
  });
  EXPECT_EQ(fake::row(1), "abw5");
  EXPECT_EQ(fake::row(2).rfind("Division by zero in module CONSOLE  at address ", 0), 0u)
      << fake::row(2);
  EXPECT_EQ(fake::row(3), "");
  EXPECT_EQ(fake::row(4), "Hit any key to return to system");
  EXPECT_EQ(fake::row(5), "");
  EXPECT_EQ(fake::row(6), "row6");
  EXPECT_EQ(rt::console.cursor_row, 5);
  EXPECT_EQ(host::screen.cursor_row(), 4);
  EXPECT_EQ(host::screen.cursor_column(), 0);
}

struct RedirectedCase {
  const char* name;
  std::string bytes;
  std::string written;
  int line_count;
};

const RedirectedCase kRedirectedCases[] = {
    {"CarriageReturnAndLineFeedBecomeCrLf", "a\rb\nc\r", "a\r\nb\r\nc\r\n", 0},
    {"TabIsTheByteNineAndMovesToTheNextStop", "ab\tc", "ab\tc", 9},
    {"TabAtAStopMovesAWholeStop", "12345678\t", "12345678\t", 16},
    {"FormFeedAndVerticalTabGoAsTheyAreToColumnOne", "a\fb\vc", "a\fb\vc", 1},
    {"NulIsNotWritten", std::string("a\0b", 3), "ab", 2},
    {"BellIsTheByteSeven", "\a", "\a", 1},
    {"BackspaceAndOtherControlsAreWritten", "a\b\x1c\x1b", "a\b\x1c\x1b", 4},
    {"NoWrapAtW", std::string(25, 'x'), std::string(25, 'x'), 25},
    {"ColumnCountsModulo256", std::string(300, 'y'), std::string(300, 'y'), 300 - 256},
    {"TabPastColumn255WrapsTheCounter", std::string(254, 'z') + "\t", std::string(254, 'z') + "\t",
     0},
};

class RedirectedOutput : public ::testing::TestWithParam<RedirectedCase> {};

TEST_P(RedirectedOutput, BytesAndColumn) {
  const RedirectedCase& c = GetParam();
  for (const host::HandleKind kind : {host::HandleKind::file, host::HandleKind::null_device}) {
    for (const bool one_piece : {false, true}) {
      fake::Config config = small_screen(3, 1);
      config.stdout_kind = kind;
      Seen seen;
      const fake::Result result = run_console(
          config, [&] { one_piece ? put_bytes(c.bytes) : put_chars(c.bytes); }, &seen);
      EXPECT_EQ(result.stdout_bytes, c.written);
      EXPECT_EQ(seen.line_count, c.line_count);
      // The screen is not touched.
      EXPECT_TRUE(seen.host_cursor_visible);
      EXPECT_EQ(seen.scroll_bottom, 5);
      EXPECT_EQ(fake::row(3), "row3");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Console, RedirectedOutput, ::testing::ValuesIn(kRedirectedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
