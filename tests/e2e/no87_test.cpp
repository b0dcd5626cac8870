// NO87 end to end: the echo comes before the banner, the emulated run counts and reports, and Esc
// ends the program normally.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/e2e/support/programs.h"
#include "tests/e2e/support/pty_terminal.h"
#include "tests/e2e/support/screen_assertions.h"
#include "tests/expected_texts.h"

namespace {

using namespace std::chrono_literals;
using expected_texts::decision_prompt;
using expected_texts::report_label;

constexpr auto wait_limit = 5s;

struct Case {
  const char* name;
  const char* entry;
  const char* first_row;  // nullptr: the banner is the first row
};

const Case cases[] = {
    {"value_echoed", "NO87=   no coprocessor", "no coprocessor"},
    {"empty_value_silent", "NO87=", nullptr},
};

TEST(E2eNo87, EchoThenEmulatedRun) {
  for (const e2e::Program& program : e2e::programs) {
    for (const Case& c : cases) {
      SCOPED_TRACE(program.name + " " + c.name);
      e2e::PtyTerminal t({.env_extra = {c.entry}});
      t.spawn(program.command);
      ASSERT_TRUE(t.wait_for_text(program.banner, wait_limit)) << t.screen_text();
      const int banner_row = c.first_row != nullptr ? 2 : 1;
      if (c.first_row != nullptr) {
        EXPECT_TRUE(e2e::row_is(t, 1, c.first_row));
      }
      EXPECT_TRUE(e2e::row_is(t, banner_row, program.banner));
      t.send("a");
      ASSERT_TRUE(t.wait_for_text(program.running_line, wait_limit)) << t.screen_text();
      t.pump_for(50ms);  // the clock must advance, or the run's rate divides by zero
      t.send("x");
      ASSERT_TRUE(t.wait_for_text(decision_prompt, wait_limit)) << t.screen_text();
      EXPECT_TRUE(e2e::row_starts_with(t, banner_row + 3, report_label));
      t.send("\x1b");
      EXPECT_EQ(t.wait_exit(wait_limit), 0) << t.screen_text();
    }
  }
}

}  // namespace
