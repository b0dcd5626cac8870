// NO87 end to end: the echo comes before the banner, the emulated run counts and reports, and Esc
// ends the program normally.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/e2e_support/pty_terminal.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kWait = 5s;

struct Program {
  const char* path;
  const char* banner;
};

const Program kPrograms[] = {
    {KOLVEX_EXECUTABLE, "Kolvex (real mode)     Press any key to start..."},
    {ZANDRY_EXECUTABLE, "Zandry (protected mode)   Press any key to start..."},
};

struct Case {
  const char* name;
  const char* entry;
  const char* first_row;  // nullptr: the banner is the first row
};

const Case kCases[] = {
    {"value_echoed", "NO87=   no coprocessor", "no coprocessor"},
    {"empty_value_silent", "NO87=", nullptr},
};

TEST(No87EndToEnd, EchoBeforeTheBannerThenAnEmulatedRun) {
  for (const Program& program : kPrograms) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(program.path) + " " + c.name);
      e2e::PtyTerminal t({.env_extra = {c.entry}});
      t.spawn({program.path});
      ASSERT_TRUE(t.wait_for_text("Press any key to start", kWait)) << t.screen_text();
      const int banner_row = c.first_row != nullptr ? 2 : 1;
      if (c.first_row != nullptr) {
        EXPECT_EQ(t.row_text(1), c.first_row);
      }
      EXPECT_EQ(t.row_text(banner_row), program.banner);
      t.send("a");
      ASSERT_TRUE(t.wait_for_text("Running", kWait)) << t.screen_text();
      t.pump_for(50ms);
      t.send("x");
      ASSERT_TRUE(t.wait_for_text("Press <Esc> to quit", kWait)) << t.screen_text();
      const std::string report = t.row_text(banner_row + 3);
      EXPECT_EQ(report.rfind("Counts,Seconds,Counts/Sec: ", 0), 0u) << t.screen_text();
      t.send("\x1b");
      EXPECT_EQ(t.wait_exit(kWait), 0) << t.screen_text();
    }
  }
}

}  // namespace
