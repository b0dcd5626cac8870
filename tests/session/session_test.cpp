#include <gtest/gtest.h>

#include <string>

#include "driver/test_driver.h"
#include "runtime/port.h"
#include "tests/fake_host/fake_host.h"
#include "tests/session/expectations.h"

namespace {

using session::expected;

const std::string kPrompt = "Press <Esc> to quit-any other key to restart (Counts,time reset to 0)";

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
TEST(Session, BannerRunReportRestartAndEsc) {
  fake::Config config;
  config.cursor_row = 3;  // the shell's prompt was on row 4
  config.time = {10, 0, 0, 0};
  config.time_step_hundredths = 125;
  config.keys = {fake::key('a'), fake::key('x'), fake::key('y'), fake::key('z'), fake::key(27)};
  const fake::Result result = run_session(config);
  EXPECT_EQ(result.status, 0);
  const std::string report = "Counts,Seconds,Counts/Sec:  1  1.25  .8";
  const std::string rows[] = {expected.banner, expected.running_line, "", report, "", kPrompt,
                              expected.running_line, "", report, "", kPrompt, "",
                              "Program terminated", ""};
  for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
    EXPECT_EQ(fake::row(4 + i), rows[i]) << "row " << 4 + i;
  }
  EXPECT_EQ(host::screen.cursor_row(), 4 + 13 - 1);
  EXPECT_EQ(host::screen.cursor_column(), 0);
  EXPECT_TRUE(host::screen.cursor_visible());
}

TEST(Session, RunStoppedBeforeTheClockAdvancesReportsDivisionByZero) {
  fake::Config config;
  config.keys = {fake::key('a'), fake::key('x'), fake::key('t')};  // 't' is discarded by the prompt
  config.later_keys = {fake::key('k')};
  const fake::Result result = run_session(config);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(fake::row(4), "Counts,Seconds,Counts/Sec:  1  0");
  const std::string error = fake::row(5);
  EXPECT_EQ(error.rfind("Division by zero in module " + expected.module_name + " at address ", 0),
            0u)
      << error;
  EXPECT_EQ(fake::row(6), "");
  EXPECT_EQ(fake::row(7), "Hit any key to return to system");
  EXPECT_EQ(host::screen.cursor_row(), 7);
}

TEST(Session, RedirectedInputAndOutput) {
  fake::Config config;
  config.stdin_kind = host::HandleKind::file;
  config.stdout_kind = host::HandleKind::file;
  config.stdin_bytes = "s";  // starts one run; the run's first poll meets the end of the input
  config.time_step_hundredths = 7;
  const fake::Result result = run_session(config);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.stdout_bytes, expected.banner + "\r\n" + expected.running_line + "\r\n");
}

}  // namespace
