#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "driver/test_driver.h"
#include "runtime/port.h"
#include "tests/expected_texts.h"
#include "tests/fake_host/fake_host.h"
#include "tests/expectations.h"

namespace {

using expected_texts::closing_text;
using expected_texts::decision_prompt;
using expected_texts::report_label;
using session::expected;

fake::Result run_session(const fake::Config& config) {
  fake::reset(config);
  return fake::run([] { rt::port::program_start(driver::main_module); });
}

TEST(Session, TextsKeepTheirColumns) {
  const std::size_t column = expected.banner.find("Press any key");
  EXPECT_EQ(column, expected.running_line.find("Press any key"));
  EXPECT_EQ(column + 1, expected.module_name[0] == 'K' ? 24u : 27u);
}

// Keys typed ahead stop each run after one pass; the clock advances 1.25 s per reading.
TEST(Session, RunReportRestart) {
  fake::Config config;
  config.cursor_row = 3;  // the shell's prompt was on row 4
  config.time = {10, 0, 0, 0};
  config.time_step_hundredths = 125;
  config.keys = {fake::key('a'), fake::key('x'), fake::key('y'), fake::key('z'), fake::key(27)};
  const fake::Result result = run_session(config);
  EXPECT_EQ(result.status, 0);
  const std::string report = report_label + " 1  1.25  .8";
  const std::string rows[] = {expected.banner,
                              expected.running_line,
                              "",
                              report,
                              "",
                              decision_prompt,
                              expected.running_line,
                              "",
                              report,
                              "",
                              decision_prompt,
                              "",
                              closing_text,
                              ""};
  for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
    EXPECT_EQ(fake::row(4 + i), rows[i]) << "row " << 4 + i;
  }
  EXPECT_EQ(host::screen.cursor_row(), 4 + 13 - 1);
  EXPECT_EQ(host::screen.cursor_column(), 0);
  EXPECT_TRUE(host::screen.cursor_visible());
}

TEST(Session, DivisionByZero) {
  fake::Config config;
  config.keys = {fake::key('a'), fake::key('x'), fake::key('t')};  // 't' is discarded by the prompt
  config.later_keys = {fake::key('k')};
  const fake::Result result = run_session(config);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(fake::row(4), report_label + " 1  0");
  const std::string error = fake::row(5);
  EXPECT_EQ(error.rfind("Division by zero in module " + expected.module_name + " at address ", 0),
            0u)
      << error;
  EXPECT_EQ(fake::row(6), "");
  EXPECT_EQ(fake::row(7), expected_texts::exit_prompt);
  EXPECT_EQ(host::screen.cursor_row(), 7);
}

TEST(Session, RedirectedInOut) {
  fake::Config config;
  config.stdin_kind = host::HandleKind::file;
  config.stdout_kind = host::HandleKind::file;
  config.stdin_bytes = "s";  // starts one run; the run's first poll meets the end of the input
  config.time_step_hundredths = 7;
  const fake::Result result = run_session(config);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.stdout_bytes, expected.banner + "\r\n" + expected.running_line + "\r\n");
  EXPECT_TRUE(fake::flushes().empty());
}

// The terminal held old text below the shell's prompt: from there down the screen is the
// program's, and the rest of its rows and the empty lines it only ends show blank.
TEST(Session, OldText) {
  fake::Config config;
  for (int row = 2; row <= 24; ++row)
    config.terminal_text += "\x1b[" + std::to_string(row) + "H" + std::string(80, '#');
  config.cursor_row = 1;
  config.time_step_hundredths = 125;
  config.keys = {fake::key('a'), fake::key('x'), fake::key(27)};
  run_session(config);
  EXPECT_EQ(fake::row(2), expected.banner);
  EXPECT_EQ(fake::row(3), expected.running_line);
  EXPECT_EQ(fake::row(4), "");
  EXPECT_EQ(fake::row(5), report_label + " 1  1.25  .8");
  EXPECT_EQ(fake::row(7), decision_prompt);
  EXPECT_EQ(fake::row(9), closing_text);
  for (const int row : {6, 8, 10, 24}) EXPECT_EQ(fake::row(row), "") << row;
}

// Resized at the decision prompt, with the window full: the terminal shows the mode's rows down to
// the window's bottom row, the program's text once, a row cut at the terminal's width ending in
// the cut sign; the region is set again; the next output continues it.
TEST(Session, ResizeAtPrompt) {
  fake::Config config;
  config.cursor_row = 24;
  config.time_step_hundredths = 125;
  config.keys = {fake::key('a'), fake::key('x')};
  std::vector<std::string> seen;
  config.later = {fake::resize(50, 12), fake::look([&] {
                    for (int row = 1; row <= 12; ++row) seen.push_back(fake::row(row));
                  }),
                  fake::key(27)};
  run_session(config);
  // A text longer than the 50 columns: its first 49 and the cut sign.
  const auto cut = [](const std::string& text) {
    return text.size() > 50 ? text.substr(0, 49) + "\u00BB" : text;
  };
  const std::string window[] = {cut(expected.banner),
                                cut(expected.running_line),
                                "",
                                report_label + " 1  1.25  .8",
                                "",
                                cut(decision_prompt),
                                ""};
  ASSERT_EQ(seen.size(), 12u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(seen[5 + i], window[i]) << "row " << 6 + i;
  EXPECT_EQ(host::terminal_view(host::screen, host::terminal_image).region_bottom, 11);
  EXPECT_EQ(fake::row(12), "");
  EXPECT_EQ(fake::row(11), closing_text);
  EXPECT_EQ(fake::row(9), cut(decision_prompt));
}

// Stopped at the prompt while another program drew over the screen: on continuing the program's
// area (from its first row to the window's bottom) shows its own text alone; the row above it
// and the last row, outside the window, keep the other program's text.
TEST(Session, StopAtPrompt) {
  fake::Config config;
  config.cursor_row = 1;
  config.time_step_hundredths = 125;
  config.keys = {fake::key('a'), fake::key('x')};
  std::string other;
  for (int row = 1; row <= 25; ++row)
    other += "\x1b[" + std::to_string(row) + "H" + std::string(80, 'o');
  std::vector<std::string> seen;
  config.later = {fake::stop_and_continue(other), fake::look([&] {
                    for (int row = 1; row <= 25; ++row) seen.push_back(fake::row(row));
                  }),
                  fake::key(27)};
  run_session(config);
  ASSERT_EQ(seen.size(), 25u);
  EXPECT_EQ(seen[0], std::string(80, 'o'));
  EXPECT_EQ(seen[1], expected.banner);
  EXPECT_EQ(seen[2], expected.running_line);
  EXPECT_EQ(seen[3], "");
  EXPECT_EQ(seen[4], report_label + " 1  1.25  .8");
  EXPECT_EQ(seen[6], decision_prompt);
  for (const int row : {6, 8, 9, 24}) EXPECT_EQ(seen[row - 1], "") << row;
  EXPECT_EQ(seen[24], std::string(80, 'o'));
}

// One use (banner, a run, the report, Esc), mid-screen and on a full window: one write each at the
// banner's key wait, the clock's reading before the run, the prompt's key wait and the exit, none
// empty. The report line and the prompt line each cost at most 1.2 times their text and a line end.
TEST(Session, BytesPerLine) {
  for (const int start_row : {3, 24}) {
    SCOPED_TRACE(start_row);
    fake::Config config;
    config.cursor_row = start_row;
    config.time_step_hundredths = 125;
    config.later_keys = {fake::key('a'), fake::key(27)};
    config.keys_at_clock = {fake::key('x')};
    run_session(config);
    const std::vector<std::string>& flushes = fake::flushes();
    ASSERT_EQ(flushes.size(), 4u);
    for (const std::string& flush : flushes) EXPECT_FALSE(flush.empty());
    const std::string& report_flush = flushes[2];
    const std::string report = report_label + " 1  1.25  .8 ";
    const std::size_t report_at = report_flush.find(report_label);
    const std::size_t prompt_at = report_flush.find(decision_prompt);
    ASSERT_NE(report_at, std::string::npos) << report_flush;
    ASSERT_NE(prompt_at, std::string::npos) << report_flush;
    // From the report's text to the prompt's: the report line, its line end and the empty line's.
    EXPECT_LE(prompt_at - report_at, 1.2 * (report.size() + 2 + 2)) << report_flush;
    EXPECT_LE(report_flush.size() - prompt_at, 1.2 * (decision_prompt.size() + 2)) << report_flush;
  }
}

}  // namespace
