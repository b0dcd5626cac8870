// Both programs in a terminal whose contents and size are not what a PC's screen would be: the
// terminal shows the program's own text, cells the program never wrote keep the old text, and the
// last row stays out of the text window.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>
#include <string>

#include "tests/e2e_support/programs.h"
#include "tests/e2e_support/pty_terminal.h"
#include "tests/expected_texts.h"

namespace {

using namespace std::chrono_literals;
using e2e::Program;
using e2e::PtyTerminal;
using e2e::ScrollRegion;
using expected_texts::closing_text;
using expected_texts::decision_prompt;
using expected_texts::exit_prompt;
using expected_texts::report_label;

constexpr auto wait_limit = 5s;

class E2eScreen : public ::testing::TestWithParam<Program> {
 protected:
  // A key starts a run, another stops it once the clock has moved on.
  static void run_once(PtyTerminal& t) {
    t.send("a");
    ASSERT_TRUE(t.wait_for_text(GetParam().running_line.substr(0, 20), wait_limit))
        << t.screen_text();
    t.pump_for(150ms);
    t.send("b");
    ASSERT_TRUE(t.wait_for_text(decision_prompt.substr(0, 20), wait_limit)) << t.screen_text();
    t.pump_for(100ms);
  }
  // The same where no text stays in view to wait for: each line end blanks the one-row window.
  static void run_once_unseen(PtyTerminal& t) {
    t.pump_for(300ms);
    t.send("a");
    t.pump_for(300ms);
    t.send("b");
    t.pump_for(300ms);
  }
  static void quit(PtyTerminal& t) {
    t.send("\x1b");
    ASSERT_EQ(t.wait_exit(wait_limit), 0) << t.screen_text();
  }
};

std::string repeated(char c, std::size_t n) {
  return std::string(n, c);
}

PtyTerminal::Options size(int rows, int cols) {
  PtyTerminal::Options options;
  options.rows = rows;
  options.cols = cols;
  return options;
}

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

// The report line as the screen shows it: the label and three numbers, each with its sign place.
const std::regex report_pattern(report_label + R"([ -][0-9.E+-]+ [ -][0-9.E+-]+ [ -][0-9.E+-]+ )");

// Old text below the start: every cell the program writes replaces it, blanks included; the rest
// of each row and the rows it never writes keep it.
TEST_P(E2eScreen, OldTextBelowTheStart) {
  const Program& p = GetParam();
  PtyTerminal t({});
  std::string old = "$ run";
  for (int row = 2; row <= 24; ++row) old += "\r\n" + repeated('#', 80);
  t.prefill(old + "\x1b[2;1H");
  t.spawn({p.path});
  ASSERT_TRUE(t.wait_for_text(p.banner, wait_limit)) << t.screen_text();
  run_once(t);
  quit(t);
  const auto with_old_tail = [](const std::string& text) {
    return text + repeated('#', 80 - text.size());
  };
  EXPECT_EQ(t.row_text(1), "$ run");
  EXPECT_EQ(t.row_text(2), with_old_tail(p.banner));
  EXPECT_EQ(t.row_text(3), with_old_tail(p.running_line));
  EXPECT_EQ(t.row_text(4), repeated('#', 80));  // the empty line writes nothing
  const std::string report = t.row_text(5);
  std::smatch match;
  ASSERT_TRUE(std::regex_search(report, match, report_pattern)) << report;
  EXPECT_EQ(match.position(0), 0);
  EXPECT_EQ(report, with_old_tail(match.str(0))) << report;
  EXPECT_EQ(t.row_text(7), with_old_tail(decision_prompt));
  EXPECT_EQ(t.row_text(9), with_old_tail(closing_text));
  EXPECT_EQ(t.row_text(24), repeated('#', 80));
  EXPECT_EQ(t.cursor(), (std::pair{10, 1}));
}

// Two rows: the text window is row 1 alone, which every line end blanks; row 2 keeps its text.
TEST_P(E2eScreen, TwoRows) {
  const Program& p = GetParam();
  PtyTerminal t(size(2, 80));
  t.prefill("$ run\r\nstatus\x1b[1;1H");
  const termios before = t.slave_termios();
  t.spawn({p.path});
  t.pump_for(500ms);
  EXPECT_EQ(t.row_text(1), "");
  EXPECT_EQ(t.row_text(2), "status");
  EXPECT_FALSE(t.cursor_visible());
  run_once_unseen(t);
  EXPECT_EQ(t.row_text(1), "");
  EXPECT_EQ(t.row_text(2), "status");
  quit(t);
  EXPECT_EQ(t.row_text(2), "status");
  EXPECT_EQ(t.raw_output().find("\x1b[1;1r"), std::string::npos);
  EXPECT_EQ(t.cursor(), (std::pair{1, 1}));
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(t.scroll_region(), (ScrollRegion{1, 2}));
  EXPECT_TRUE(e2e::same_termios(before, t.slave_termios()));
}

// Every cursor position in the output, 1-based, from CUP sequences (ESC [ row ; column H).
std::vector<std::pair<int, int>> cursor_positions(const std::string& output) {
  std::vector<std::pair<int, int>> positions;
  static const std::regex cup("\x1b\\[([0-9]*)(?:;([0-9]*))?H");
  for (auto it = std::sregex_iterator(output.begin(), output.end(), cup);
       it != std::sregex_iterator(); ++it) {
    const auto number = [](const std::ssub_match& m) {
      return m.length() ? std::stoi(m.str()) : 1;
    };
    positions.emplace_back(number((*it)[1]), number((*it)[2]));
  }
  return positions;
}

// One row of 60 columns: the program takes the terminal's width and addresses nothing beyond the
// row; its window is that row.
TEST_P(E2eScreen, OneRow) {
  const Program& p = GetParam();
  PtyTerminal t(size(1, 60));
  t.prefill("$ run");
  const termios before = t.slave_termios();
  t.spawn({p.path});
  run_once_unseen(t);
  EXPECT_EQ(t.row_text(1), "");
  quit(t);
  for (const auto& [row, column] : cursor_positions(t.raw_output())) {
    EXPECT_EQ(row, 1);
    EXPECT_LE(column, 60);
  }
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_TRUE(e2e::same_termios(before, t.slave_termios()));
}

// 33 columns, started on the last row, two keys at the banner: the partial report line fills the
// window's bottom row exactly, and the fatal report still starts on a row of its own in the window.
TEST_P(E2eScreen, FatalReportAfterAFullBottomRow) {
  const Program& p = GetParam();
  PtyTerminal t(size(25, 33));
  t.prefill(shell_history(24) + "$ run\r\n");
  t.spawn({p.path});
  ASSERT_TRUE(t.wait_for_text("to start", wait_limit)) << t.screen_text();
  t.pump_for(100ms);
  t.send("ab");
  ASSERT_TRUE(t.wait_for_text(exit_prompt, wait_limit)) << t.screen_text();
  EXPECT_EQ(t.row_text(25), "") << t.screen_text();
  EXPECT_EQ(t.row_text(24), exit_prompt) << t.screen_text();
  EXPECT_EQ(t.row_text(23), "");
  EXPECT_EQ(t.row_text(22).rfind("   at address ", 0), 0u) << t.screen_text();
  EXPECT_EQ(t.row_text(21), "Division by zero in module " + p.module_name.substr(0, 6));
  EXPECT_EQ(t.row_text(20, e2e::Trim::none), report_label + " 1  0 ");
  t.pump_for(700ms);
  t.send("k");
  ASSERT_EQ(t.wait_exit(wait_limit), 0) << t.screen_text();
  EXPECT_EQ(t.row_text(25), "");
  EXPECT_EQ(t.row_text(23), exit_prompt) << t.screen_text();
  EXPECT_EQ(t.cursor(), (std::pair{24, 1}));
}

// Foreign text over the whole screen, as another program would draw it while this one is stopped.
std::string foreign_screen(int rows, int cols) {
  std::string text;
  for (int row = 1; row <= rows; ++row) {
    text += "\x1b[" + std::to_string(row) + ";1H" + repeated('x', static_cast<std::size_t>(cols));
  }
  return text;
}

// Stopped at the prompt (by SIGTSTP or SIGSTOP) while another program draws over every row: on
// continuing, every cell the program wrote shows again; cells it never wrote keep the other text.
TEST_P(E2eScreen, StopContinueRepaints) {
  const Program& p = GetParam();
  for (const int stop : {SIGTSTP, SIGSTOP}) {
    SCOPED_TRACE(stop);
    PtyTerminal t({});
    t.prefill("$ run\r\n");
    t.spawn({p.path});
    ASSERT_TRUE(t.wait_for_text(p.banner, wait_limit)) << t.screen_text();
    run_once(t);
    t.kill(stop);
    ASSERT_TRUE(t.pump_until([&] { return t.is_stopped(); }, wait_limit));
    t.pump_for(100ms);
    t.prefill(foreign_screen(25, 80));
    t.kill(SIGCONT);
    ASSERT_TRUE(
        t.pump_until([&] { return t.row_text(7).rfind(decision_prompt, 0) == 0; }, wait_limit))
        << t.screen_text();
    const auto with_tail = [](const std::string& text) {
      return text + repeated('x', 80 - text.size());
    };
    EXPECT_EQ(t.row_text(1), repeated('x', 80));
    EXPECT_EQ(t.row_text(2), with_tail(p.banner));
    EXPECT_EQ(t.row_text(3), with_tail(p.running_line));
    EXPECT_EQ(t.row_text(4), repeated('x', 80));
    EXPECT_EQ(t.row_text(7), with_tail(decision_prompt));
    EXPECT_EQ(t.row_text(25), repeated('x', 80));
    EXPECT_FALSE(t.cursor_visible());
    quit(t);
    EXPECT_EQ(t.row_text(9), with_tail(closing_text));
  }
}

// Started on the last row, the window full of text; the terminal then loses ten rows at the
// prompt. The window's rows the program wrote are shown again; the next run scrolls them without
// a mix.
TEST_P(E2eScreen, ShrinkAtThePrompt) {
  const Program& p = GetParam();
  PtyTerminal t({});
  t.prefill(shell_history(24) + "$ run\r\n");
  t.spawn({p.path});
  ASSERT_TRUE(t.wait_for_text(p.banner, wait_limit)) << t.screen_text();
  run_once(t);
  t.resize(15, 80);
  t.pump_for(300ms);
  t.send("r");
  ASSERT_TRUE(t.wait_for_text(p.running_line, wait_limit)) << t.screen_text();
  t.pump_for(150ms);
  t.send("b");
  t.pump_for(500ms);
  EXPECT_EQ(t.row_text(14), decision_prompt) << t.screen_text();
  EXPECT_EQ(t.row_text(10), p.running_line) << t.screen_text();
  EXPECT_EQ(t.row_text(9), decision_prompt) << t.screen_text();
  EXPECT_EQ(t.row_text(4), p.banner) << t.screen_text();
  quit(t);
}

INSTANTIATE_TEST_SUITE_P(, E2eScreen, ::testing::ValuesIn(e2e::programs), e2e::ProgramName());

}  // namespace
