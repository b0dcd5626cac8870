// ZANDRY's own side of the console: the bell through DosBeep, the system cursor following each
// piece, and the detached process, in which every screen operation is run-time error 68.
#include <gtest/gtest.h>

#include "tests/runtime/console_fixture.h"
#include "tests/expected_texts.h"

namespace {

using console_test::put_bytes;
using console_test::put_chars;
using console_test::run_console;
using console_test::Seen;
using console_test::small_screen;

TEST(Vio, Beep800HzFor250Ms) {
  Seen seen;
  run_console(
      small_screen(2, 3), [] { put_chars("a\ab"); }, &seen);
  ASSERT_EQ(fake::beeps().size(), 1u);
  EXPECT_EQ(fake::beeps()[0].frequency, 800u);
  EXPECT_EQ(fake::beeps()[0].duration, 250u);
  EXPECT_EQ(fake::row(2), "roab");
  EXPECT_EQ(seen.column, 5);
}

TEST(Vio, CursorFollowsPieces) {
  int row = -1;
  int column = -1;
  run_console(small_screen(2, 3), [&] {
    put_bytes("abc");
    row = host::screen.cursor_row();
    column = host::screen.cursor_column();
  });
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 5);
}

struct DetachedCase {
  const char* name;
  const char* text;
};

const DetachedCase detached_cases[] = {{"Text", "text"},   {"Up", "\x1e"},    {"Bell", "\a"},
                                       {"FormFeed", "\f"}, {"LineEnd", "\r"}, {"Tab", "\t"}};

void PrintTo(const DetachedCase& c, std::ostream* out) {
  *out << c.name;
}

class Detached : public ::testing::TestWithParam<DetachedCase> {};

TEST_P(Detached, Fails) {
  fake::Config config = small_screen(3, 1);
  config.columns = 80;
  config.console = false;
  config.later_keys = {fake::key('k')};  // for the exit prompt
  const fake::Result result = run_console(config, [] {
    put_bytes(GetParam().text);
    put_chars("never");
  });
  EXPECT_EQ(result.status, 0);
  // The report and the exit prompt scroll the whole screen: no window was ever set.
  EXPECT_EQ(fake::row(3).rfind("Device unavailable in module CONSOLE  at address ", 0), 0u)
      << fake::row(3);
  EXPECT_EQ(fake::row(5), expected_texts::exit_prompt);
  EXPECT_TRUE(fake::beeps().empty());
  EXPECT_TRUE(host::screen.cursor_visible());
  EXPECT_EQ(host::screen.scroll_bottom(), 5);
}

INSTANTIATE_TEST_SUITE_P(, Detached, ::testing::ValuesIn(detached_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The largest terminal the host takes, whatever the terminal reports: VIO's mode is its size.
TEST(Vio, Largest) {
  fake::Config config;
  config.columns = 65535;
  config.rows = 65535;
  config.cursor_row = 999;
  Seen seen;
  run_console(
      config, [] { put_chars("hi\r"); }, &seen);
  EXPECT_EQ(seen.width, 1000);
  EXPECT_EQ(seen.rows, 1000);
  EXPECT_EQ(fake::row(998), "hi");
  EXPECT_EQ(fake::row(999), "");
  EXPECT_EQ(fake::row(1000), "row1000");
}

// Detached with a redirected output: nothing reaches the screen, so nothing fails.
TEST(DetachedOutput, Redirected) {
  fake::Config config = small_screen(3, 1);
  config.console = false;
  config.stdout_kind = host::HandleKind::file;
  const fake::Result result = run_console(config, [] { put_chars("ok\r"); });
  EXPECT_EQ(result.stdout_bytes, "ok\r\n");
}

}  // namespace
