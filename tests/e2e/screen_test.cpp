// Both programs in a terminal whose contents and size are not what a PC's screen would be: from
// its first row down to its window's bottom the terminal shows the program's own text alone (cells
// it never wrote blank), the rows above keep the shell's, and the last row stays out of the text
// window.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "tests/e2e/support/program_states.h"
#include "tests/e2e/support/programs.h"
#include "tests/e2e/support/pty_terminal.h"
#include "tests/e2e/support/screen_assertions.h"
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
// Long enough for a run's clock to advance: a run stopped at once divides by zero.
constexpr auto clock_advance = 150ms;

// A key starts a run, another stops it once the clock has moved on.
void run_once(PtyTerminal& t, const Program& p) {
  t.send("a");
  ASSERT_TRUE(t.wait_for_text(p.running_line.substr(0, 20), wait_limit)) << t.screen_text();
  t.pump_for(clock_advance);  // the clock must advance
  t.send("b");
  ASSERT_TRUE(t.wait_for_text(decision_prompt.substr(0, 20), wait_limit)) << t.screen_text();
  ASSERT_TRUE(t.wait_key_wait(wait_limit)) << "no key wait at the prompt:\n" << t.screen_text();
}

// Pumps until the run a key started counts: the key read, the main thread at work.
bool wait_counting(PtyTerminal& t) {
  return t.pump_until([&] { return t.input_read() && t.is_running(); }, wait_limit);
}

// After a resize made when the output was `mark` bytes long: pumps until the program has asked
// where the cursor went, read the answer and drawn the screen again, its threads but the main one
// asleep once more on consecutive looks, and all it wrote has been read.
bool wait_redrawn(PtyTerminal& t, std::size_t mark) {
  std::optional<std::chrono::steady_clock::time_point> since;
  return t.pump_until(
      [&] {
        if (t.raw_output().find("\x1b[6n", mark) == std::string::npos || !t.input_read() ||
            !t.others_asleep()) {
          since.reset();
          return false;
        }
        if (!since) since = std::chrono::steady_clock::now();
        return std::chrono::steady_clock::now() - *since >= 20ms;
      },
      wait_limit);
}

// Resizes the terminal and waits until the program has drawn the screen again.
void resize_and_wait(PtyTerminal& t, int rows, int cols) {
  const std::size_t mark = t.raw_output().size();
  t.resize(rows, cols);
  ASSERT_TRUE(wait_redrawn(t, mark)) << "no redraw after a resize:\n" << t.screen_text();
}

class E2eScreen : public ::testing::TestWithParam<Program> {
 protected:
  static void run_once(PtyTerminal& t) { ::run_once(t, GetParam()); }
  // The same where no text stays in view to wait for: each line end blanks the one-row window.
  static void run_once_unseen(PtyTerminal& t) {
    ASSERT_TRUE(t.wait_key_wait(wait_limit)) << "no key wait at the banner";
    t.send("a");
    ASSERT_TRUE(wait_counting(t)) << "no run";
    t.pump_for(clock_advance);  // the clock must advance
    t.send("b");
    ASSERT_TRUE(t.wait_key_wait(wait_limit)) << "no key wait at the prompt";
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

// Old text below the start: it goes, the rest of each row and the empty lines included; the row
// above the start and the last row keep theirs.
TEST_P(E2eScreen, OldText) {
  const Program& p = GetParam();
  PtyTerminal t({});
  std::string old = "$ run";
  for (int row = 2; row <= 24; ++row) {
    old += "\r\n";
    old += repeated('#', 80);
  }
  t.prefill(old + "\x1b[2;1H");
  t.spawn(p.command);
  ASSERT_TRUE(t.wait_for_text(p.banner, wait_limit)) << t.screen_text();
  run_once(t);
  quit(t);
  EXPECT_TRUE(e2e::row_is(t, 1, "$ run"));
  EXPECT_TRUE(e2e::row_is(t, 2, p.banner));
  EXPECT_TRUE(e2e::row_is(t, 3, p.running_line));
  EXPECT_TRUE(e2e::row_is(t, 4, ""));  // the empty line
  const std::string report = t.row_text(5, e2e::Trim::none);
  std::smatch match;
  ASSERT_TRUE(std::regex_search(report, match, report_pattern)) << report;
  EXPECT_EQ(match.position(0), 0);
  EXPECT_EQ(report, match.str(0) + repeated(' ', 80 - match.length(0))) << report;
  EXPECT_TRUE(e2e::row_is(t, 7, decision_prompt));
  EXPECT_TRUE(e2e::row_is(t, 9, closing_text));
  for (const int row : {6, 8, 10, 24}) EXPECT_TRUE(e2e::row_is(t, row, ""));
  EXPECT_EQ(t.cursor(), (std::pair{10, 1}));
}

// Two rows: the text window is row 1 alone, which every line end blanks; row 2 keeps its text.
TEST_P(E2eScreen, TwoRows) {
  const Program& p = GetParam();
  PtyTerminal t(size(2, 80));
  t.prefill("$ run\r\nstatus\x1b[1;1H");
  const termios before = t.slave_termios();
  t.spawn(p.command);
  ASSERT_TRUE(t.wait_key_wait(wait_limit)) << "no key wait at the banner";
  EXPECT_TRUE(e2e::row_is(t, 1, ""));
  EXPECT_TRUE(e2e::row_is(t, 2, "status"));
  EXPECT_FALSE(t.cursor_visible());
  run_once_unseen(t);
  EXPECT_TRUE(e2e::row_is(t, 1, ""));
  EXPECT_TRUE(e2e::row_is(t, 2, "status"));
  quit(t);
  EXPECT_TRUE(e2e::row_is(t, 2, "status"));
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
  t.spawn(p.command);
  run_once_unseen(t);
  EXPECT_TRUE(e2e::row_is(t, 1, ""));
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
TEST_P(E2eScreen, FatalOnFullRow) {
  const Program& p = GetParam();
  // The row is full only when the run made exactly one pass; on a busy machine the stopping key
  // can reach the program after its run began, so a session that counted more is done again.
  std::unique_ptr<PtyTerminal> session;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (session) {
      ASSERT_TRUE(session->wait_key_wait(wait_limit)) << session->screen_text();
      session->send("k");
      ASSERT_EQ(session->wait_exit(wait_limit), 0) << session->screen_text();
    }
    session = std::make_unique<PtyTerminal>(size(25, 33));
    session->prefill(shell_history(24) + "$ run\r\n");
    session->spawn(p.command);
    ASSERT_TRUE(session->wait_for_text("to start", wait_limit)) << session->screen_text();
    ASSERT_TRUE(session->wait_key_wait(wait_limit)) << session->screen_text();
    ASSERT_TRUE(e2e::send_instant_stop(*session, p));
    ASSERT_TRUE(session->wait_for_text(exit_prompt, wait_limit)) << session->screen_text();
    if (session->screen_text().find(report_label + " 1  0") != std::string::npos) break;
  }
  PtyTerminal& t = *session;
  EXPECT_TRUE(e2e::row_is(t, 25, ""));
  EXPECT_TRUE(e2e::row_is(t, 24, exit_prompt));
  EXPECT_TRUE(e2e::row_is(t, 23, ""));
  EXPECT_TRUE(e2e::row_starts_with(t, 22, "   at address "));
  EXPECT_TRUE(e2e::row_is(t, 21, "Division by zero in module " + p.module_name.substr(0, 6)));
  EXPECT_TRUE(e2e::row_is(t, 20, report_label + " 1  0 ", e2e::Trim::none));
  // Past the pause, which discards the keys typed during it, into the wait for the key.
  ASSERT_TRUE(t.wait_key_wait(wait_limit)) << t.screen_text();
  t.send("k");
  ASSERT_EQ(t.wait_exit(wait_limit), 0) << t.screen_text();
  EXPECT_TRUE(e2e::row_is(t, 25, ""));
  EXPECT_TRUE(e2e::row_is(t, 23, exit_prompt));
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
// continuing the program's area shows its own text alone; the row above it and the last row keep
// the other text.
TEST_P(E2eScreen, StopContinue) {
  const Program& p = GetParam();
  for (const int stop : {SIGTSTP, SIGSTOP}) {
    SCOPED_TRACE(stop);
    PtyTerminal t({});
    t.prefill("$ run\r\n");
    t.spawn(p.command);
    ASSERT_TRUE(t.wait_for_text(p.banner, wait_limit)) << t.screen_text();
    run_once(t);
    t.kill(stop);
    ASSERT_TRUE(t.pump_until([&] { return t.is_stopped(); }, wait_limit));
    // What a SIGTSTP's restore wrote before the stop has been read: its last step shows the
    // cursor. A SIGSTOP writes nothing.
    if (stop == SIGTSTP) {
      ASSERT_TRUE(t.pump_until([&] { return t.cursor_visible(); }, wait_limit));
    }
    t.prefill(foreign_screen(25, 80));
    t.kill(SIGCONT);
    ASSERT_TRUE(
        t.pump_until([&] { return t.row_text(7).rfind(decision_prompt, 0) == 0; }, wait_limit))
        << t.screen_text();
    EXPECT_TRUE(e2e::row_is(t, 1, repeated('x', 80)));
    EXPECT_TRUE(e2e::row_is(t, 2, p.banner));
    EXPECT_TRUE(e2e::row_is(t, 3, p.running_line));
    EXPECT_TRUE(e2e::row_is(t, 4, ""));
    EXPECT_TRUE(e2e::row_is(t, 7, decision_prompt));
    for (const int row : {8, 9, 24}) EXPECT_TRUE(e2e::row_is(t, row, ""));
    EXPECT_TRUE(e2e::row_is(t, 25, repeated('x', 80)));
    EXPECT_FALSE(t.cursor_visible());
    quit(t);
    EXPECT_TRUE(e2e::row_is(t, 9, closing_text));
  }
}

// Stopped at the prompt from its shell (Ctrl-Z's SIGTSTP), the shell writes a long line and a few
// short ones in the program's rows, then `fg`: none of them stays between the program's rows, and
// after Esc the closing text stands alone on its row, the shell's next line below it.
TEST_P(E2eScreen, ShellLinesGoOnContinue) {
  const Program& p = GetParam();
  PtyTerminal t({});
  t.prefill("$ run\r\n");
  t.spawn(p.command);
  ASSERT_TRUE(t.wait_for_text(p.banner, wait_limit)) << t.screen_text();
  run_once(t);
  t.kill(SIGTSTP);
  ASSERT_TRUE(t.pump_until([&] { return t.is_stopped(); }, wait_limit));
  // The restore written before the stop has been read: its last step shows the cursor.
  ASSERT_TRUE(t.pump_until([&] { return t.cursor_visible(); }, wait_limit));
  std::string shell = "\r\n[1]+  Stopped  run\r\n$ " + repeated('~', 70) + "\r\n";
  for (int i = 1; i <= 5; ++i) shell += std::to_string(i) + "\r\n";
  t.prefill(shell + "$ fg\r\n");
  t.kill(SIGCONT);
  EXPECT_TRUE(t.pump_until([&] { return t.screen_text().find('~') == std::string::npos; }, 2s));
  for (int r = 1; r <= 24; ++r) {
    const std::string text = t.row_text(r);
    EXPECT_EQ(text.find('~'), std::string::npos) << "row " << r << "\n" << t.screen_text();
    EXPECT_TRUE(text.size() != 1 || text[0] < '1' || text[0] > '5') << "row " << r;
  }
  quit(t);
  const auto [end_row, end_column] = t.cursor();
  EXPECT_EQ(end_column, 1);
  EXPECT_TRUE(e2e::row_is(t, end_row - 1, closing_text));
}

// Stopped during a run or at the closing prompt on a window with little room below the program, the
// shell's lines (and its `fg`) scroll the window: on the continue no old copy of the program's rows
// stays above the ones drawn again, on a window as tall as the mode and on a shorter one.
TEST_P(E2eScreen, StopContinueLeavesNoOldCopy) {
  const Program& p = GetParam();
  for (const bool running : {true, false}) {
    for (const int rows : {25, 18}) {
      SCOPED_TRACE(std::string(running ? "run, " : "prompt, ") + std::to_string(rows) + " rows");
      PtyTerminal t(size(rows, 80));
      t.prefill(shell_history(rows - 8) + "$ run\r\n");
      t.spawn(p.command);
      ASSERT_TRUE(t.wait_for_text(p.banner, wait_limit)) << t.screen_text();
      if (running) {
        t.send("a");
        ASSERT_TRUE(t.wait_for_text(p.running_line, wait_limit)) << t.screen_text();
        t.pump_for(100ms);  // long enough for the clock to advance
      } else {
        run_once(t);
      }
      t.kill(SIGTSTP);
      ASSERT_TRUE(t.pump_until([&] { return t.is_stopped(); }, wait_limit));
      t.prefill("\r\n[1]+  Stopped  run\r\n$ echo shell\r\nshell\r\n$ fg\r\nrun\r\n");
      t.kill(SIGCONT);
      const auto banners = [&] {
        int copies = 0;
        for (int row = 1; row <= t.rows(); ++row) copies += t.row_text(row) == p.banner;
        return copies;
      };
      // The repaint waits for the answer to the resume's cursor query.
      EXPECT_TRUE(t.pump_until(
          [&] { return banners() == 1 && t.screen_text().find("shell") == std::string::npos; },
          wait_limit))
          << t.screen_text();
      EXPECT_EQ(banners(), 1) << t.screen_text();
      if (running) {
        t.send("b");
        ASSERT_TRUE(t.wait_for_text(decision_prompt, wait_limit)) << t.screen_text();
      }
      quit(t);
    }
  }
}

// During a run, which makes no flush of its own, a continue after a stop (another program having
// drawn over every row meanwhile) and a resize (on a terminal that blanks itself on one) have the
// screen drawn again at once, no key needed.
TEST_P(E2eScreen, DrawnAgainDuringARun) {
  const Program& p = GetParam();
  enum class Change { stop_and_continue, resize };
  for (const Change change : {Change::stop_and_continue, Change::resize}) {
    SCOPED_TRACE(change == Change::resize ? "resize" : "continue");
    PtyTerminal t({});
    t.prefill("$ run\r\n");
    t.spawn(p.command);
    ASSERT_TRUE(t.wait_for_text(p.banner, wait_limit)) << t.screen_text();
    t.send("a");
    ASSERT_TRUE(t.wait_for_text(p.running_line, wait_limit)) << t.screen_text();
    ASSERT_TRUE(wait_counting(t)) << t.screen_text();
    if (change == Change::stop_and_continue) {
      t.kill(SIGTSTP);
      ASSERT_TRUE(t.pump_until([&] { return t.is_stopped(); }, wait_limit));
      t.prefill(foreign_screen(25, 80));
      t.kill(SIGCONT);
    } else {
      t.resize(25, 100);
      t.prefill("\x1b[H\x1b[2J");
    }
    EXPECT_TRUE(t.pump_until(
        [&] {
          return t.row_text(2).rfind(p.banner, 0) == 0 &&
                 t.row_text(3).rfind(p.running_line, 0) == 0;
        },
        2s))
        << t.screen_text();
    t.pump_for(clock_advance);  // the clock must advance
    t.send("b");
    ASSERT_TRUE(t.wait_for_text(decision_prompt, wait_limit)) << t.screen_text();
    quit(t);
  }
}

// Narrowed from 80 to 60 columns during a run: no row is cut without a sign, so the prompt (and
// the report, when longer) ends in the cut sign on column 60; widened back at the prompt, they
// show whole.
TEST_P(E2eScreen, NarrowerShowsTheCut) {
  const Program& p = GetParam();
  PtyTerminal t({});
  t.prefill("$ run\r\n");
  t.spawn(p.command);
  ASSERT_TRUE(t.wait_for_text(p.banner, wait_limit)) << t.screen_text();
  t.send("a");
  ASSERT_TRUE(t.wait_for_text(p.running_line.substr(0, 40), wait_limit)) << t.screen_text();
  ASSERT_TRUE(wait_counting(t)) << t.screen_text();
  ASSERT_NO_FATAL_FAILURE(resize_and_wait(t, 25, 60));
  t.pump_for(clock_advance);  // the clock must advance
  t.send("b");
  ASSERT_TRUE(t.wait_for_text(decision_prompt.substr(0, 40), wait_limit)) << t.screen_text();
  ASSERT_TRUE(t.wait_key_wait(wait_limit)) << t.screen_text();
  int report_row = 0;
  for (int row = 1; row <= 25; ++row) {
    if (t.row_text(row).rfind(report_label, 0) == 0) report_row = row;
  }
  ASSERT_GT(report_row, 0) << t.screen_text();
  const std::string sign = "\u00BB";
  const std::string narrow_report = t.row_text(report_row);
  EXPECT_TRUE(e2e::row_is(t, report_row + 2, decision_prompt.substr(0, 59) + sign));
  EXPECT_EQ(t.cell(report_row + 2, 60).text, sign);
  t.resize(25, 80);
  ASSERT_TRUE(t.pump_until([&] { return t.row_text(report_row + 2) == decision_prompt; }, 2s))
      << t.screen_text();
  const std::string report = t.row_text(report_row);
  EXPECT_TRUE(std::regex_search(t.row_text(report_row, e2e::Trim::none), report_pattern)) << report;
  // The report's length depends on the counts: cut with the sign where it is longer than 60.
  EXPECT_EQ(narrow_report, report.size() > 60 ? report.substr(0, 59) + sign : report);
  quit(t);
}

// A change of width and back (and one of height with it), at the prompt or during a run: the
// shell's lines above the program's area stay, during the session and after it; the program's
// text is drawn once below them.
TEST_P(E2eScreen, HistoryStaysThroughAWidthChange) {
  const Program& p = GetParam();
  struct Step {
    int rows;
    int cols;
  };
  struct HistoryCase {
    const char* name;
    std::vector<Step> steps;
    bool during_run;
  };
  const HistoryCase cases[] = {
      {"wider and back", {{25, 100}, {25, 80}}, false},
      {"wider and back in a run", {{25, 100}, {25, 80}}, true},
      {"wider and taller", {{30, 100}}, false},
  };
  for (const HistoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    PtyTerminal t({});
    t.prefill(shell_history(10) + "$ run\r\n");
    t.spawn(p.command);
    ASSERT_TRUE(t.wait_for_text(p.banner, wait_limit)) << t.screen_text();
    run_once(t);
    if (c.during_run) {
      t.send("r");
      ASSERT_TRUE(t.pump_until([&] { return t.row_text(18) == p.running_line; }, wait_limit))
          << t.screen_text();
    }
    for (const Step& step : c.steps) {
      ASSERT_NO_FATAL_FAILURE(resize_and_wait(t, step.rows, step.cols));
    }
    // The shell's lines and the banner below them, the window scrolled up by `scrolled` rows.
    const auto history_kept = [&](int scrolled) {
      for (int line = scrolled + 1; line <= 10; ++line) {
        std::string expected = "l";
        expected += std::to_string(line);
        if (t.row_text(line - scrolled) != expected) return false;
      }
      return t.row_text(11 - scrolled) == "$ run" && t.row_text(12 - scrolled) == p.banner;
    };
    EXPECT_TRUE(history_kept(0)) << t.screen_text();
    if (c.during_run) {
      t.pump_for(clock_advance);  // the clock must advance
      t.send("b");
      // The run's report and prompt written: the program waits for the next key.
      ASSERT_TRUE(t.wait_key_wait(wait_limit)) << t.screen_text();
      ASSERT_TRUE(t.pump_until([&] { return t.row_text(22) == decision_prompt; }, wait_limit))
          << t.screen_text();
    }
    quit(t);
    // After two uses the closing text's line end scrolls the window once.
    EXPECT_TRUE(history_kept(c.during_run ? 1 : 0)) << t.screen_text();
    int prompts = 0;
    for (int row = 1; row <= t.rows(); ++row) prompts += t.row_text(row) == decision_prompt;
    EXPECT_EQ(prompts, c.during_run ? 2 : 1) << t.screen_text();
  }
}

// The program's write system calls so far, as the kernel counts them.
long write_calls(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  long value = -1;
  while (io >> name >> value) {
    if (name == "syscw:") return value;
  }
  return -1;
}

// One use on a full window: the running line goes out in one write (at the clock's reading before
// the run), the report and the prompt in one more (at the prompt's key wait), each line costing at
// most 1.2 times its text and a line end; at the exit the restore is written once.
TEST_P(E2eScreen, WritesPerUse) {
  const Program& p = GetParam();
  PtyTerminal t({});
  t.prefill(shell_history(24) + "$ run\r\n");
  t.spawn(p.command);
  ASSERT_TRUE(t.wait_for_text(p.banner, wait_limit)) << t.screen_text();
  ASSERT_TRUE(t.wait_key_wait(wait_limit)) << "no key wait at the banner";
  const long at_banner = write_calls(t.pid());
  ASSERT_GT(at_banner, 0);
  t.send("a");
  ASSERT_TRUE(t.wait_for_text(p.running_line, wait_limit)) << t.screen_text();
  t.pump_for(clock_advance);  // the clock must advance
  EXPECT_EQ(write_calls(t.pid()) - at_banner, 1);
  const long at_run = write_calls(t.pid());
  const std::size_t output_at_run = t.raw_output().size();
  t.send("b");
  ASSERT_TRUE(t.wait_for_text(decision_prompt, wait_limit)) << t.screen_text();
  ASSERT_TRUE(t.wait_key_wait(wait_limit)) << "no key wait at the prompt";
  EXPECT_EQ(write_calls(t.pid()) - at_run, 1);
  // On the wire, where the tty sends each line feed as CR LF. The report, the prompt and two empty
  // lines.
  const std::string report = t.row_text(21);
  const std::size_t lines = report.size() + decision_prompt.size() + 4 * 2;
  EXPECT_LE(t.raw_output().size() - output_at_run, 1.2 * lines) << report;
  quit(t);
  const std::string& output = t.raw_output();
  EXPECT_EQ(std::count(output.begin(), output.end(), '\x18'), 1);  // the restore's CAN
  std::size_t shows = 0;
  for (std::size_t at = output.find("\x1b[?25h"); at != std::string::npos;
       at = output.find("\x1b[?25h", at + 1)) {
    ++shows;
  }
  EXPECT_EQ(shows, 1u);
}

// A resize while the window is full of text, at the decision prompt or during the next run. The
// program keeps its 80 x 25 mode: a shorter terminal shows the rows down to the window's bottom row
// (its last row, the cursor's), a taller one the mode at its top; a row with text beyond the
// terminal's last column shows the cut sign there. What the program wrote is drawn once, no older
// copy stays, and the scroll region is the window's part on the terminal (none when that is the
// whole screen).
struct ResizeCase {
  const char* name;
  int rows;
  int cols;
  bool during_run;
  int prompt_row;  // where the second decision prompt then stands
  ScrollRegion region;
};

const ResizeCase resize_cases[] = {
    {"Shorter", 15, 80, false, 14, {1, 15}},    {"Taller", 35, 80, false, 23, {1, 24}},
    {"Narrower", 25, 50, false, 23, {1, 24}},   {"Wider", 25, 120, false, 23, {1, 24}},
    {"Smaller", 12, 40, false, 11, {1, 12}},    {"Larger", 35, 120, false, 23, {1, 24}},
    {"ShorterRun", 15, 80, true, 14, {1, 15}},  {"TallerRun", 35, 80, true, 23, {1, 24}},
    {"NarrowerRun", 25, 50, true, 23, {1, 24}}, {"SmallerRun", 12, 40, true, 11, {1, 12}},
};

void PrintTo(const ResizeCase& c, std::ostream* out) {
  *out << c.name;
}

// The second run stopped after a resize to `c`'s size: the report and prompt stand where `c` says,
// what the program wrote is drawn once, and the exit leaves the terminal as it was.
void finish_second_run(PtyTerminal& t, const Program& p, const ResizeCase& c,
                       const termios& before) {
  t.pump_for(clock_advance);  // the clock must advance
  t.send("b");
  // The run's report and prompt written: the program waits for the next key. (The first prompt
  // may stand on the row the second one goes to.)
  ASSERT_TRUE(t.wait_key_wait(wait_limit)) << t.screen_text();
  // A text as the terminal's width shows it, trailing blanks dropped as row_text drops them: one
  // with more beyond the last column ends in the cut sign there.
  const auto cut = [&](const std::string& text) {
    std::string shown = text;
    shown.erase(shown.find_last_not_of(' ') + 1);
    const auto width = static_cast<std::size_t>(c.cols);
    if (shown.size() > width) return shown.substr(0, width - 1) + "\u00BB";
    return shown;
  };
  ASSERT_TRUE(
      t.pump_until([&] { return t.row_text(c.prompt_row) == cut(decision_prompt); }, wait_limit))
      << t.screen_text();
  EXPECT_TRUE(e2e::row_is(t, c.prompt_row + 1, ""));
  EXPECT_TRUE(e2e::row_starts_with(t, c.prompt_row - 2, cut(report_label)));
  EXPECT_TRUE(e2e::row_is(t, c.prompt_row - 4, cut(p.running_line)));
  int banners = 0, running_lines = 0, prompts = 0, commands = 0;
  for (int row = 1; row <= c.rows; ++row) {
    const std::string text = t.row_text(row);
    banners += text == cut(p.banner);
    running_lines += text == cut(p.running_line);
    prompts += text == cut(decision_prompt);
    commands += text == "$ run";
    if (row > 25) {
      EXPECT_EQ(text, "") << "row " << row;
    }
  }
  EXPECT_EQ(banners, 1) << t.screen_text();
  EXPECT_EQ(running_lines, 2) << t.screen_text();
  EXPECT_EQ(prompts, 2) << t.screen_text();
  EXPECT_LE(commands, 1) << t.screen_text();  // the shell's line, if still in view
  EXPECT_EQ(t.scroll_region(), c.region);
  EXPECT_FALSE(t.cursor_visible());
  t.send("\x1b");
  ASSERT_EQ(t.wait_exit(wait_limit), 0) << t.screen_text();
  // The window scrolls twice more: for the empty line and for the closing text.
  EXPECT_TRUE(e2e::row_is(t, c.prompt_row, cut(closing_text)));
  EXPECT_TRUE(e2e::row_is(t, c.prompt_row - 2, cut(decision_prompt)));
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(t.scroll_region(), (ScrollRegion{1, c.rows}));
  EXPECT_TRUE(e2e::same_termios(before, t.slave_termios()));
}

// The rows that show a running line.
int runs_shown(const PtyTerminal& t) {
  int runs = 0;
  for (int row = 1; row <= t.rows(); ++row) runs += t.row_text(row).rfind("Running", 0) == 0;
  return runs;
}

// Starts the program below 24 shell lines and runs it once, to its prompt; `before` is the
// terminal's settings as the program found them.
void start_and_run_once(PtyTerminal& t, const Program& p, termios& before) {
  t.prefill(shell_history(24) + "$ run\r\n");
  before = t.slave_termios();
  t.spawn(p.command);
  ASSERT_TRUE(t.wait_for_text(p.banner, wait_limit)) << t.screen_text();
  run_once(t, p);
}

class E2eResize : public ::testing::TestWithParam<std::tuple<Program, ResizeCase>> {};

TEST_P(E2eResize, Redraw) {
  const Program& p = std::get<0>(GetParam());
  const ResizeCase& c = std::get<1>(GetParam());
  PtyTerminal t({});
  termios before{};
  ASSERT_NO_FATAL_FAILURE(start_and_run_once(t, p, before));
  if (!c.during_run) {
    ASSERT_NO_FATAL_FAILURE(resize_and_wait(t, c.rows, c.cols));
  }
  t.send("r");
  // The second run's line written and the run counting.
  ASSERT_TRUE(t.pump_until([&] { return runs_shown(t) == 2; }, wait_limit)) << t.screen_text();
  ASSERT_TRUE(wait_counting(t)) << t.screen_text();
  if (c.during_run) {
    ASSERT_NO_FATAL_FAILURE(resize_and_wait(t, c.rows, c.cols));
  }
  finish_second_run(t, p, c, before);
}

// The resize sent with the key that starts the second run: at once, or once the program has
// written its running line, which the terminal reads only after the resize (at its new size, with
// its scroll region reset). The screen ends as when the resize comes later in the run.
class E2eResizeAtKey : public E2eResize {};

TEST_P(E2eResizeAtKey, Redraw) {
  const Program& p = std::get<0>(GetParam());
  const ResizeCase& c = std::get<1>(GetParam());
  for (const bool line_unread : {false, true}) {
    SCOPED_TRACE(line_unread ? "running line unread" : "at once");
    PtyTerminal t({});
    termios before{};
    ASSERT_NO_FATAL_FAILURE(start_and_run_once(t, p, before));
    const std::size_t mark = t.raw_output().size();
    t.set_reading(!line_unread);
    t.send("r");
    if (line_unread) {
      ASSERT_TRUE(wait_counting(t)) << t.screen_text();
    }
    t.resize(c.rows, c.cols);
    t.set_reading(true);
    ASSERT_TRUE(wait_redrawn(t, mark)) << "no redraw after a resize:\n" << t.screen_text();
    ASSERT_TRUE(t.pump_until([&] { return runs_shown(t) == 2; }, wait_limit)) << t.screen_text();
    ASSERT_TRUE(wait_counting(t)) << t.screen_text();
    finish_second_run(t, p, c, before);
  }
}

INSTANTIATE_TEST_SUITE_P(, E2eScreen, ::testing::ValuesIn(e2e::programs), e2e::ProgramName());
INSTANTIATE_TEST_SUITE_P(, E2eResize,
                         ::testing::Combine(::testing::ValuesIn(e2e::programs),
                                            ::testing::ValuesIn(resize_cases)),
                         [](const auto& info) {
                           return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });
const ResizeCase at_key_cases[] = {resize_cases[7], resize_cases[6], resize_cases[8]};
INSTANTIATE_TEST_SUITE_P(, E2eResizeAtKey,
                         ::testing::Combine(::testing::ValuesIn(e2e::programs),
                                            ::testing::ValuesIn(at_key_cases)),
                         [](const auto& info) {
                           return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
