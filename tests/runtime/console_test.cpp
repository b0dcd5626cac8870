// The console device as both builds show it: every control character, the deferred wrap, the line
// end and the scroll of the text window, the start on the last row, put_string's one-piece writes,
// and the redirected output's bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/termination.h"
#include "tests/runtime/console_fixture.h"
#include "tests/expected_texts.h"

namespace {

using console_test::put_bytes;
using console_test::put_chars;
using console_test::run_console;
using console_test::Seen;
using console_test::small_screen;

const std::string full_line(20, 'a');  // one whole line of the 20-column screen

struct ScreenCase {
  const char* name;
  int start_row;  // 1-based, where the shell left the cursor
  int start_column;
  std::string bytes;
  std::vector<std::string> rows;  // rows 1 to 6 afterwards
  int row;                        // the console's cursor afterwards
  int column;
};

// "\f" first clears the window (rows 1 to 5) and homes the cursor; row 6 keeps "row6". From the
// shell's cursor down to row 5 the screen is the program's: what it leaves unwritten shows blank.
const ScreenCase screen_cases[] = {
    {"FullThenCr", 1, 1, "\f" + full_line + "\rb", {full_line, "b", "", "", "", "row6"}, 2, 2},
    {"FullThenChar", 1, 1, "\f" + full_line + "b", {full_line, "b", "", "", "", "row6"}, 2, 2},
    {"FullWaits", 1, 1, "\f" + full_line, {full_line, "", "", "", "", "row6"}, 1, 21},
    {"AtShellCursor", 3, 5, "ab", {"row1", "row2", "row3ab", "", "", "row6"}, 3, 7},
    {"BottomCr", 5, 1, "x\r", {"row2", "row3", "row4", "x", "", "row6"}, 5, 1},
    {"BottomWrap", 5, 1, full_line + "y", {"row2", "row3", "row4", full_line, "y", "row6"}, 5, 2},
    {"LastRowStart", 6, 1, "hi", {"row2", "row3", "row4", "row5", "hi", "row6"}, 5, 3},
    {"LastRowThenCr", 6, 1, "hi\r", {"row3", "row4", "row5", "hi", "", "row6"}, 5, 1},
    {"LineFeed", 1, 1, "\fa\nb", {"a", "b", "", "", "", "row6"}, 2, 2},
    {"TabAtOne", 1, 1, "\f\tb", {"        b", "", "", "", "", "row6"}, 1, 10},
    {"TabAtW",
     1,
     1,
     "\f" + std::string(19, 'x') + "\tc",
     {std::string(19, 'x'), "c", "", "", "", "row6"},
     2,
     2},
    {"TabToWPlusOne",
     1,
     1,
     "\f" + std::string(16, 'x') + "\tc",
     {std::string(16, 'x'), "c", "", "", "", "row6"},
     2,
     2},
    {"TabOnFullLine",
     1,
     1,
     "\f" + full_line + "\tc",
     {full_line, "        c", "", "", "", "row6"},
     2,
     10},
    {"Backspace", 1, 1, "\fa\bb", {"a\u25D8b", "", "", "", "", "row6"}, 1, 4},
    {"Bell", 1, 1, "\fa\ab", {"ab", "", "", "", "", "row6"}, 1, 3},
    {"ControlGlyphs",
     1,
     1,
     std::string("\fa\0\x1b\x01z", 6),
     {"a \u2190\u263Az", "", "", "", "", "row6"},
     1,
     6},
    {"VerticalTab", 1, 1, "\fab\r\rcd\vx", {"xb", "", "cd", "", "", "row6"}, 1, 2},
    {"FormFeed", 3, 7, "\f", {"", "", "", "", "", "row6"}, 1, 1},
    {"RightPastW",
     1,
     1,
     "\f" + std::string(19, 'a') + "\x1c",
     {std::string(19, 'a'), "", "", "", "", "row6"},
     2,
     1},
    {"RightAtBottom", 5, 20, "\x1c\x1c", {"row1", "row2", "row3", "row4", "row5", "row6"}, 5, 20},
    {"LeftFromOne", 1, 1, "\fa\r\x1d", {"a", "", "", "", "", "row6"}, 1, 20},
    {"LeftAtTop", 1, 1, "\f\x1d", {"", "", "", "", "", "row6"}, 1, 1},
    {"LeftFromFull", 1, 1, "\f" + full_line + "\x1d", {full_line, "", "", "", "", "row6"}, 1, 20},
    {"UpAtTop", 2, 3, "\x1e\x1e\x1e", {"row1", "ro", "", "", "", "row6"}, 1, 3},
    // Blanks the program writes replace what the terminal showed, as any character does.
    {"TabOverOld", 2, 1, "\tb", {"row1", "        b", "", "", "", "row6"}, 2, 10},
    {"BlanksOverOld", 3, 1, "a  b", {"row1", "row2", "a  b", "", "", "row6"}, 3, 5},
    {"DownAtBottom", 4, 3, "\x1f\x1f\x1f", {"row1", "row2", "row3", "ro", "", "row6"}, 5, 3},
};

void PrintTo(const ScreenCase& c, std::ostream* out) {
  *out << c.name;
}

class Output : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(Output, Cells) {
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
TEST_P(Output, OnePiece) {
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

INSTANTIATE_TEST_SUITE_P(, Output, ::testing::ValuesIn(screen_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Screen, AttributeSeven) {
  run_console(small_screen(5, 1), [] { put_chars("ab\r"); });
  EXPECT_EQ(fake::row(4), "ab");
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
TEST(Screen, TakeOverAndBack) {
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
TEST(Screen, NoOutputNoChange) {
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
TEST(Screen, SystemLineEnds) {
  fake::Config config = small_screen(5, 1);
  config.columns = 80;
  config.later_keys = {fake::key('k')};
  run_console(config, [] {
    put_chars("ab");
    rt::run_error(11);
  });
  EXPECT_EQ(fake::row(1), "ab");
  EXPECT_EQ(fake::row(2).rfind("Division by zero in module CONSOLE  at address ", 0), 0u)
      << fake::row(2);
  EXPECT_EQ(fake::row(3), "");
  EXPECT_EQ(fake::row(4), expected_texts::exit_prompt);
  EXPECT_EQ(fake::row(5), "");
  EXPECT_EQ(fake::row(6), "row6");
  EXPECT_EQ(rt::console.cursor_row, 5);
  EXPECT_EQ(host::screen.cursor_row(), 4);
  EXPECT_EQ(host::screen.cursor_column(), 0);
}

// The text of a fatal report fills the window's bottom row to its last column first: the report
// still begins on a row of its own inside the window, and the last row keeps its text.
TEST(Screen, FatalAfterFullRow) {
  fake::Config config = small_screen(5, 1);
  config.columns = 80;
  config.later_keys = {fake::key('k')};
  run_console(config, [] {
    put_chars(std::string(80, 'a'));
    rt::run_error(11);
  });
  EXPECT_EQ(fake::row(1), std::string(80, 'a'));
  EXPECT_EQ(fake::row(2).rfind("Division by zero in module CONSOLE  at address ", 0), 0u)
      << fake::row(2);
  EXPECT_EQ(fake::row(3), "");
  EXPECT_EQ(fake::row(4), expected_texts::exit_prompt);
  EXPECT_EQ(fake::row(5), "");
  EXPECT_EQ(fake::row(6), "row6");
}

// Terminals of the odd sizes users have. Two rows: the window is row 1, and every line end blanks
// it. One row: the row is the window, W is the terminal's width, and row R lies past its edge.
// Three hundred rows or columns of the shell's text, the program started on the last row.
struct SizeCase {
  const char* name;
  int columns;
  int rows;
  int start_row;  // 1-based
  int start_column;
  std::string bytes;
  std::vector<std::pair<int, std::string>> shown;  // rows of the terminal afterwards
  int width;                                       // W and R as the console takes them
  int mode_rows;                                   // 0: the build's own cap decides
};

const SizeCase size_cases[] = {
    {"TwoRowsCr", 20, 2, 1, 1, "ab\rcd", {{1, "cd"}, {2, "row2"}}, 20, 2},
    {"TwoRowsWrap", 20, 2, 1, 1, std::string(20, 'a') + "b", {{1, "b"}, {2, "row2"}}, 20, 2},
    {"TwoRowsFromLast", 20, 2, 2, 1, "hi", {{1, "hi"}, {2, "row2"}}, 20, 2},
    {"OneRowWidth", 30, 1, 1, 1, std::string(30, 'a') + "b", {{1, "b"}}, 30, 2},
    {"OneRowCr", 30, 1, 1, 5, "ab\r", {{1, ""}}, 30, 2},
    {"OneRowFull", 30, 1, 1, 1, std::string(30, 'a'), {{1, std::string(30, 'a')}}, 30, 2},
    {"TallFromLast",
     20,
     300,
     300,
     1,
     "hi\r",
     {{297, "row299"}, {298, "hi"}, {299, ""}, {300, "row300"}},
     20,
     0},
};

void PrintTo(const SizeCase& c, std::ostream* out) {
  *out << c.name;
}

class Sizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(Sizes, Shown) {
  const SizeCase& c = GetParam();
  fake::Config config;
  config.columns = c.columns;
  config.rows = c.rows;
  config.cursor_row = c.start_row - 1;
  config.cursor_column = c.start_column - 1;
  Seen seen;
  const fake::Result result = run_console(
      config, [&] { put_chars(c.bytes); }, &seen);
  ASSERT_EQ(result.status, 0);
  for (const auto& [row, text] : c.shown) EXPECT_EQ(fake::row(row), text) << "row " << row;
  EXPECT_EQ(seen.width, c.width);
  if (c.mode_rows != 0) {
    EXPECT_EQ(seen.rows, c.mode_rows);
  }
  EXPECT_TRUE(host::screen.cursor_visible());
}

INSTANTIATE_TEST_SUITE_P(, Sizes, ::testing::ValuesIn(size_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RedirectedCase {
  const char* name;
  std::string bytes;
  std::string written;
  int line_count;
};

const RedirectedCase redirected_cases[] = {
    {"CrLf", "a\rb\nc\r", "a\r\nb\r\nc\r\n", 0},
    {"Tab", "ab\tc", "ab\tc", 9},
    {"TabAtAStop", "12345678\t", "12345678\t", 16},
    {"FfAndVt", "a\fb\vc", "a\fb\vc", 1},
    {"Nul", std::string("a\0b", 3), "ab", 2},
    {"Bell", "\a", "\a", 1},
    {"Controls", "a\b\x1c\x1b", "a\b\x1c\x1b", 4},
    {"NoWrapAtW", std::string(25, 'x'), std::string(25, 'x'), 25},
    {"ColumnMod256", std::string(300, 'y'), std::string(300, 'y'), 300 - 256},
    {"TabPast255", std::string(254, 'z') + "\t", std::string(254, 'z') + "\t", 0},
};

void PrintTo(const RedirectedCase& c, std::ostream* out) {
  *out << c.name;
}

class Redirected : public ::testing::TestWithParam<RedirectedCase> {};

TEST_P(Redirected, Bytes) {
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

INSTANTIATE_TEST_SUITE_P(, Redirected, ::testing::ValuesIn(redirected_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
