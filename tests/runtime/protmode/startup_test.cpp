// ZANDRY's start-up against the stand-in system: every way it can fail, with the exact bytes of
// standard output and the status, what termination puts back, and the detached process.
#include <gtest/gtest.h>

#include <string>

#include "platform/os2/machine.h"
#include "tests/expected_texts.h"
#include "tests/runtime/startup_support.h"

namespace {

using expected_texts::zandry::module_name;
using startup_test::banner;
using startup_test::matches;
using startup_test::pattern_for;
using startup_test::run_program;

struct Case {
  const char* name;
  bool segment_grows = true;
  std::uint16_t segment_size = 0x2C40;
  std::uint16_t flags = 0;
  std::uint16_t frame_size = 0;
  std::string output;  // a regular expression for standard output (a file)
  int status = 0;
  bool keyboard_fails = false;  // the host cannot start its keyboard source
};

const Case failure_cases[] = {
    {"the data segment cannot grow", false, 0x2C40, 0, 0,
     "\r\nrun-time error R6009\r\n- not enough space for environment\r\n", 255},
    {"the keyboard cannot start", true, 0x2C40, 0, 0,
     "\r\nrun-time error R6009\r\n- not enough space for environment\r\n", 255, true},
    {"a 64 KB data segment needs no growing", false, 0, 0, 0, banner, 0},
    {"the data segment grows", true, 0x2C40, 0, 0, banner, 0},
    {"conflicting module flags", true, 0x2C40, 0x000C, 0,
     "\r\nError during run-time initialization\r\n", 0},
    {"a frame the stack cannot hold", true, 0x2C40, 0, 0x07FF,
     "\r\nOut of stack space in module " + module_name + " at address 0047:0000\r\n", 0},
};

TEST(Startup, FailureReports) {
  for (const Case& c : failure_cases) {
    SCOPED_TRACE(c.name);
    os2::SystemDescription& s = os2::system();
    s = os2::SystemDescription{};
    s.data_segment_grows = c.segment_grows;
    s.data_segment_size = c.segment_size;
    s.hard_error_popups = true;
    fake::Config config;
    config.stdin_kind = host::HandleKind::file;
    config.stdout_kind = host::HandleKind::file;
    config.keyboard_fails = c.keyboard_fails;
    const rt::ModuleDescriptor module = startup_test::module_with(nullptr, c.flags, c.frame_size);
    const fake::Result result = run_program(config, module);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(matches(result.stdout_bytes, pattern_for(c.output))) << result.stdout_bytes;
    // The hard-error pop-ups are on again at the end whenever start-up switched them off.
    EXPECT_TRUE(s.hard_error_popups);
  }
}

// The module's routine sees the start-up's DosError(0) in force.
bool popups_while_running = true;
void note_hard_errors() { popups_while_running = os2::system().hard_error_popups; }

TEST(Startup, HardErrorsAsCodes) {
  os2::system() = os2::SystemDescription{};
  fake::Config config;
  config.stdout_kind = host::HandleKind::file;
  popups_while_running = true;
  EXPECT_EQ(run_program(config, startup_test::module_with(note_hard_errors)).status, 0);
  EXPECT_FALSE(popups_while_running);
  EXPECT_TRUE(os2::system().hard_error_popups);
}

// Detached, with standard input at the null device, the first key wait fails.
TEST(Startup, DetachedNullStdin) {
  os2::system() = os2::SystemDescription{};
  fake::Config config;
  config.console = false;  // VioGetMode answers 465
  config.stdin_kind = host::HandleKind::null_device;
  config.stdout_kind = host::HandleKind::file;
  const fake::Result result = run_program(config);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(matches(result.stdout_bytes,
                      pattern_for(banner) + "\r\nDevice unavailable in module " + module_name +
                          " at address 0047:[0-9A-F]{4}\r\n"))
      << result.stdout_bytes;
}

}  // namespace
