// Both programs in a terminal emulator: output inline where the shell left the cursor, the window
// scrolling above a last row that keeps its text, the hidden cursor shown again on the line after
// the last, the scroll region and the termios given back, and output redirected to a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e_support/pty_terminal.h"

namespace {

using namespace std::chrono_literals;
using e2e::PtyTerminal;
using e2e::ScrollRegion;

constexpr auto kWait = 5s;
const std::string kPrompt = "Press <Esc> to quit-any other key to restart (Counts,time reset to 0)";

struct Program {
  const char* name;
  const char* path;
  std::string banner;
  std::string running_line;
};

const Program kPrograms[] = {
    {"kolvex", KOLVEX_PATH, "Kolvex (real mode)     Press any key to start...",
     "Running                Press any key to stop and read results..."},
    {"zandry", ZANDRY_PATH, "Zandry (protected mode)   Press any key to start...",
     "Running                   Press any key to stop and read results..."},
};

class ConsoleEndToEnd : public ::testing::TestWithParam<Program> {
 protected:
  // One run: a key starts it, another stops it a little later, Esc quits at the prompt.
  static void run_once_and_quit(PtyTerminal& t) {
    t.send("a");
    ASSERT_TRUE(t.wait_for_text("Running", kWait)) << t.screen_text();
    t.pump_for(150ms);  // the clock must move on, or the rate divides by zero
    t.send("b");
    ASSERT_TRUE(t.wait_for_text("Press <Esc>", kWait)) << t.screen_text();
    t.pump_for(100ms);
    t.send("\x1b");
  }
};

// Lines "l1" to "lN", each ended, as a shell's history.
std::string shell_history(int lines) {
  std::string history;
  for (int i = 1; i <= lines; ++i) {
    history += 'l';
    history += std::to_string(i);
    history += "\r\n";
  }
  return history;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_P(ConsoleEndToEnd, InlineMidScreen) {
  const Program& p = GetParam();
  PtyTerminal t({});
  t.prefill("line1\r\nline2\r\n$ ");
  const termios before = t.slave_termios();
  t.spawn({p.path});
  ASSERT_TRUE(t.wait_for_text("Press any key to start", kWait)) << t.screen_text();
  EXPECT_EQ(t.row_text(3), "$ " + p.banner);
  EXPECT_FALSE(t.cursor_visible());
  EXPECT_EQ(t.scroll_region(), (ScrollRegion{1, 24}));
  run_once_and_quit(t);
  ASSERT_EQ(t.wait_exit(kWait), 0) << t.screen_text();

  EXPECT_EQ(t.row_text(1), "line1");
  EXPECT_EQ(t.row_text(2), "line2");
  EXPECT_EQ(t.row_text(4), p.running_line);
  EXPECT_EQ(t.row_text(5), "");
  EXPECT_EQ(t.row_text(6).rfind("Counts,Seconds,Counts/Sec: ", 0), 0u) << t.screen_text();
  EXPECT_EQ(t.row_text(8), kPrompt);
  EXPECT_EQ(t.row_text(10), "Program terminated");
  EXPECT_EQ(t.cursor(), (std::pair{11, 1}));
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(t.scroll_region(), (ScrollRegion{1, 25}));
  EXPECT_TRUE(e2e::same_termios(before, t.slave_termios()))
      << e2e::termios_diff(before, t.slave_termios());
  EXPECT_TRUE(t.full_screen_scrolls());
}

// Started from the last row: the window scrolls once, the banner is written on row 24 under the
// command (its line end then scrolls it up one more), and row 25 stays empty to the end.
TEST_P(ConsoleEndToEnd, StartOnTheLastRow) {
  const Program& p = GetParam();
  PtyTerminal t({});
  const std::string history = shell_history(24);
  t.prefill(history + "$ run\r\n");
  ASSERT_EQ(t.cursor(), (std::pair{25, 1}));
  t.spawn({p.path});
  // The banner is shown before its line end scrolls it: wait for both.
  ASSERT_TRUE(t.pump_until([&] { return t.row_text(23) == p.banner; }, kWait)) << t.screen_text();
  EXPECT_EQ(t.row_text(22), "$ run");
  EXPECT_EQ(t.row_text(23), p.banner);
  EXPECT_EQ(t.row_text(24), "");
  EXPECT_EQ(t.row_text(25), "");
  run_once_and_quit(t);
  ASSERT_EQ(t.wait_exit(kWait), 0) << t.screen_text();
  EXPECT_EQ(t.row_text(23), "Program terminated");
  EXPECT_EQ(t.row_text(24), "");
  EXPECT_EQ(t.row_text(25), "");
  EXPECT_EQ(t.row_text(16), p.banner) << t.screen_text();
  EXPECT_EQ(t.cursor(), (std::pair{24, 1}));
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(t.scroll_region(), (ScrollRegion{1, 25}));
}

// Printing on the window's bottom row scrolls rows 1 to 24 only: the last row keeps its text.
TEST_P(ConsoleEndToEnd, ScrollingKeepsTheLastRow) {
  const Program& p = GetParam();
  PtyTerminal t({});
  const std::string history = shell_history(24);
  t.prefill(history + "status line\x1b[24;1H");
  t.spawn({p.path});
  ASSERT_TRUE(t.pump_until([&] { return t.row_text(23) == p.banner; }, kWait)) << t.screen_text();
  EXPECT_EQ(t.row_text(22), "l23");
  run_once_and_quit(t);
  ASSERT_EQ(t.wait_exit(kWait), 0) << t.screen_text();
  EXPECT_EQ(t.row_text(25), "status line");
  EXPECT_EQ(t.row_text(23), "Program terminated");
  EXPECT_EQ(t.cursor(), (std::pair{24, 1}));
}

// An unsized terminal counts as 80 x 25.
TEST_P(ConsoleEndToEnd, UnsizedTerminalIs80By25) {
  const Program& p = GetParam();
  PtyTerminal::Options options;
  options.no_size = true;
  PtyTerminal t(options);
  t.prefill("$ ");
  t.spawn({p.path});
  ASSERT_TRUE(t.wait_for_text("Press any key to start", kWait)) << t.screen_text();
  EXPECT_EQ(t.scroll_region(), (ScrollRegion{1, 24}));
  run_once_and_quit(t);
  ASSERT_EQ(t.wait_exit(kWait), 0) << t.screen_text();
  EXPECT_EQ(t.row_text(8), "Program terminated");
}

// Output redirected to a file: every line ends in CR LF, and the screen is not touched.
TEST_P(ConsoleEndToEnd, RedirectedOutputGoesToTheFile) {
  const Program& p = GetParam();
  const std::string path =
      testing::TempDir() + "e2e_console_" + p.name + "_" + std::to_string(getpid()) + ".txt";
  PtyTerminal t({});
  t.prefill("$ ");
  PtyTerminal::SpawnOptions spawn;
  spawn.stdout_to.path = path;
  t.spawn({p.path}, spawn);
  t.pump_for(300ms);
  t.send("a");
  t.pump_for(200ms);
  t.send("b");
  t.pump_for(200ms);
  t.send("\x1b");
  ASSERT_EQ(t.wait_exit(kWait), 0);
  const std::string text = read_file(path);
  ::unlink(path.c_str());
  EXPECT_EQ(
      text.rfind(p.banner + "\r\n" + p.running_line + "\r\n\r\nCounts,Seconds,Counts/Sec: ", 0), 0u)
      << text;
  EXPECT_NE(text.find("\r\n\r\n" + kPrompt + "\r\n\r\nProgram terminated\r\n"), std::string::npos)
      << text;
  EXPECT_EQ(t.row_text(1), "$");
  EXPECT_EQ(t.cursor(), (std::pair{1, 3}));
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(t.raw_output().find("\x1b[1;24r"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Console, ConsoleEndToEnd, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
