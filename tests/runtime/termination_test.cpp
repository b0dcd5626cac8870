// The ends both builds share: the fatal report of a run stopped before the clock advances, on the
// screen and redirected, the exit prompt's conditions and the quiet end of redirected input.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/host.h"
#include "tests/expected_texts.h"
#include "tests/expectations.h"
#include "tests/runtime/startup_support.h"

namespace {

using expected_texts::decision_prompt;
using expected_texts::exit_prompt;
using expected_texts::report_label;
using session::expected;
using startup_test::division_line_pattern;
using startup_test::matches;
using startup_test::run_program;

const std::string crlf = "\r\n";
const std::string partial_report = report_label + " 1  0 ";

bool screen_shows(const std::string& text) {
  for (int r = 1; r <= host::screen.rows(); ++r) {
    if (fake::row(r).find(text) != std::string::npos) return true;
  }
  return false;
}

// The fatal report of a run stopped before the clock advances, on the screen: the exit prompt
// waits for one key.
TEST(Exit, ZeroDivideOnScreen) {
  fake::Config config;
  config.keys = {fake::key('a'), fake::key('x'), fake::key('t')};  // 't' is flushed by the prompt
  config.later_keys = {fake::key('k')};
  const fake::Result result = run_program(config);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(fake::row(1), expected.banner);
  EXPECT_EQ(fake::row(2), expected.running_line);
  EXPECT_EQ(fake::row(3), "");
  EXPECT_EQ(fake::row(4), report_label + " 1  0");
  EXPECT_TRUE(matches(fake::row(5), division_line_pattern())) << fake::row(5);
  EXPECT_EQ(fake::row(6), "");
  EXPECT_EQ(fake::row(7), exit_prompt);
  EXPECT_EQ(fake::row(8), "");
  // One key taken ('k'), the cursor at the start of the next line, visible again.
  EXPECT_EQ(host::screen.cursor_row(), 7);
  EXPECT_EQ(host::screen.cursor_column(), 0);
  EXPECT_TRUE(host::screen.cursor_visible());
  EXPECT_FALSE(screen_shows(decision_prompt));
  EXPECT_TRUE(result.stdout_bytes.empty());
}

// With standard output to a file the report goes there, and no prompt waits.
TEST(Exit, ZeroDivideOutputToFile) {
  fake::Config config;
  config.stdout_kind = host::HandleKind::file;
  config.keys = {fake::key('a'), fake::key('x')};
  const fake::Result result = run_program(config);
  EXPECT_EQ(result.status, 0);  // not -1: no key was waited for
  const std::string head = expected.banner + crlf + expected.running_line + crlf + crlf +
                           partial_report + crlf;
  ASSERT_EQ(result.stdout_bytes.substr(0, head.size()), head);
  const std::string rest = result.stdout_bytes.substr(head.size());
  EXPECT_TRUE(matches(rest, division_line_pattern() + "\r\n")) << rest;
}

// With only standard input redirected the report is on the screen, without the exit prompt.
TEST(Exit, ZeroDivideInputFromFile) {
  fake::Config config;
  config.stdin_kind = host::HandleKind::file;
  config.stdin_bytes = "ax";  // the banner's key, then the run's first poll
  const fake::Result result = run_program(config);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(fake::row(4), report_label + " 1  0");
  EXPECT_TRUE(matches(fake::row(5), division_line_pattern())) << fake::row(5);
  EXPECT_FALSE(screen_shows(exit_prompt));
  EXPECT_FALSE(screen_shows(decision_prompt));
  EXPECT_TRUE(host::screen.cursor_visible());
}

// The end of redirected input ends the program quietly.
TEST(Exit, InputEndIsQuiet) {
  struct Case {
    const char* name;
    host::HandleKind stdout_kind;
    std::string input;
  };
  const Case cases[] = {
      {"at the banner, output to the screen", host::HandleKind::console, ""},
      {"at the banner, output to a file", host::HandleKind::file, ""},
      {"in the run, output to a file", host::HandleKind::file, "s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::Config config;
    config.stdin_kind = host::HandleKind::file;
    config.stdout_kind = c.stdout_kind;
    config.stdin_bytes = c.input;
    config.time_step_hundredths = 3;
    const fake::Result result = run_program(config);
    EXPECT_EQ(result.status, 0);
    if (c.stdout_kind == host::HandleKind::file) {
      std::string printed = expected.banner + crlf;
      if (!c.input.empty()) printed += expected.running_line + crlf;
      EXPECT_EQ(result.stdout_bytes, printed);
    } else {
      EXPECT_EQ(fake::row(1), expected.banner);
      EXPECT_EQ(fake::row(2), "");
      EXPECT_TRUE(host::screen.cursor_visible());
    }
  }
}

}  // namespace
