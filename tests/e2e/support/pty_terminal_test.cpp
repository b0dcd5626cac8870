#include "tests/e2e/support/pty_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Generous: the waits end as soon as their condition holds, and only a fault uses them up.
constexpr auto wait_limit = 5s;

std::vector<std::string> sh(std::string script) {
  return {"/bin/sh", "-c", std::move(script)};
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string temp_path(const std::string& name) {
  return testing::TempDir() + "e2e_support_" + std::to_string(getpid()) + "_" + name;
}

TEST(PtyTerminal, PrefillAndCursorReport) {
  PtyTerminal t({});
  t.prefill("line1\r\nline2\r\n$ ");
  EXPECT_EQ(t.cursor(), (std::pair{3, 3}));
  // The answer to CSI 6n must reach the program as input: it reads its 6 bytes and shows them.
  t.spawn(sh(R"(stty raw -echo; printf '\033[6n'; r=$(dd bs=1 count=6 2>/dev/null)
                printf '<%s>' "$r" | tr '\033' E)"));
  ASSERT_EQ(t.wait_exit(wait_limit), 0) << t.screen_text();
  EXPECT_EQ(t.row_text(1), "line1");
  EXPECT_EQ(t.row_text(2), "line2");
  EXPECT_EQ(t.row_text(3), "$ <E[3;3R>");
  EXPECT_EQ(t.cursor(), (std::pair{3, 11}));
}

TEST(PtyTerminal, CellTextAndAttributes) {
  PtyTerminal t({});
  // "a", e acute, a wide CJK character, "b", two blanks; then attributes and colours.
  t.spawn(sh(R"(printf 'a\303\251\346\227\245b  \n\033[1;7mX\033[0m\033[31;44mY\033[m\a')"));
  ASSERT_EQ(t.wait_exit(wait_limit), 0);
  EXPECT_EQ(t.row_text(1), "a\u00e9\u65e5b");
  EXPECT_EQ(t.row_text(1, Trim::none), "a\u00e9\u65e5b" + std::string(75, ' '));
  EXPECT_EQ(t.row_text(2), "XY");
  EXPECT_EQ(t.row_text(3), "");

  const Cell wide = t.cell(1, 3);
  EXPECT_EQ(wide.text, "\u65e5");
  EXPECT_EQ(wide.width, 2);
  EXPECT_EQ(t.cell(1, 4).width, 0);
  EXPECT_EQ(t.cell(1, 5).text, "b");
  EXPECT_EQ(t.cell(1, 6).text, " ");
  EXPECT_EQ(t.cell(1, 8).text, "");  // never written

  const Cell x = t.cell(2, 1);
  EXPECT_TRUE(x.bold && x.reverse);
  EXPECT_EQ(x.fg, Color{});
  const Cell y = t.cell(2, 2);
  EXPECT_FALSE(y.bold || y.reverse);
  EXPECT_EQ(y.fg, (Color{Color::Kind::indexed, 1}));
  EXPECT_EQ(y.bg, (Color{Color::Kind::indexed, 4}));

  EXPECT_EQ(t.cursor(), (std::pair{2, 3}));
  EXPECT_EQ(t.bell_count(), 1);
  EXPECT_THROW(t.cell(26, 1), std::out_of_range);
}

TEST(PtyTerminal, CursorVisibleByDectcem) {
  PtyTerminal t({});
  EXPECT_TRUE(t.cursor_visible());
  t.spawn(sh(R"(printf '\033[?25l'; read -r x; printf '\033[?25h'; read -r x)"));
  EXPECT_TRUE(t.pump_until([&] { return !t.cursor_visible(); }, wait_limit));
  t.send("\r");
  EXPECT_TRUE(t.pump_until([&] { return t.cursor_visible(); }, wait_limit));
  t.send("\r");
  EXPECT_EQ(t.wait_exit(wait_limit), 0);
}

// The tracker is fed through prefill, and the emulator's own behaviour is asked for every case:
// both must agree on whether the whole screen scrolls.
TEST(PtyTerminal, ScrollRegionTracked) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    ScrollRegion expected;
  };
  const ScrollRegion full{1, 25};
  const Case cases[] = {
      {"top and bottom", {"\033[1;24r"}, {1, 24}},
      {"top only", {"\033[3r"}, {3, 25}},
      {"bottom past the screen", {"\033[2;99r"}, {2, 25}},
      {"reset", {"\033[2;5r\033[r"}, full},
      {"zeros mean the defaults", {"\033[2;5r\033[0;0r"}, full},
      {"top not above bottom", {"\033[2;5r\033[9;4r"}, full},
      {"RIS", {"\033[2;5r\033c"}, full},
      {"private marker is another sequence", {"\033[2;5r\033[?1r"}, {2, 5}},
      {"intermediate is another sequence", {"\033[2;5 r"}, full},
      {"split across writes", {"\033", "[2", ";5", "r"}, {2, 5}},
      {"cancelled by CAN", {"\033[2;5\030r"}, full},
      {"after a string", {"\033]0;title\007\033[2;5r"}, {2, 5}},
      {"restarted by ESC", {"\033[7;\033[2;5r"}, {2, 5}},
      {"controls inside", {"\033[2;\r5r"}, {2, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyTerminal t({});
    for (const std::string& chunk : c.chunks) t.prefill(chunk);
    EXPECT_EQ(t.scroll_region(), c.expected);
    EXPECT_EQ(t.full_screen_scrolls(), c.expected == full);
  }
  // Real terminals reset the margins on a soft reset (DECSTR); libvterm 0.1.4 ignores it.
  PtyTerminal t({});
  t.prefill("\033[2;5r\033[!p");
  EXPECT_EQ(t.scroll_region(), full);
}

TEST(PtyTerminal, ResizeResetsScrollRegion) {
  PtyTerminal t({});
  t.prefill("\033[2;20r\033[12;7H");
  t.resize(10, 40);
  EXPECT_EQ(t.scroll_region(), (ScrollRegion{1, 10}));
  EXPECT_EQ(t.cursor(), (std::pair{10, 7}));
  EXPECT_TRUE(t.full_screen_scrolls());
}

// What a program leaves behind: termios, margins, cursor and exit status, as seen after it ended.
TEST(PtyTerminal, StateAfterExit) {
  struct Case {
    const char* name;
    const char* script;
    int status;
    bool termios_restored;
    ScrollRegion region;
    bool cursor_visible;
  };
  const Case cases[] = {
      {"restores everything",
       R"(s=$(stty -g); stty raw -echo; printf '\033[1;24r\033[?25l'; printf '\033[r\033[?25h'
          stty "$s")",
       0,
       true,
       {1, 25},
       true},
      {"restores nothing",
       R"(stty raw -echo; printf '\033[1;24r\033[?25l'; exit 3)",
       3,
       false,
       {1, 24},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyTerminal t({});
    const termios before = t.slave_termios();
    t.spawn(sh(c.script));
    ASSERT_EQ(t.wait_exit(wait_limit), c.status);
    const termios after = t.slave_termios();
    EXPECT_EQ(same_termios(before, after), c.termios_restored) << termios_diff(before, after);
    EXPECT_EQ(t.cursor_visible(), c.cursor_visible);
    EXPECT_NE(t.raw_output().find("\033[1;24r\033[?25l"), std::string::npos);
    EXPECT_EQ(t.scroll_region(), c.region);
    EXPECT_EQ(t.full_screen_scrolls(), c.region == (ScrollRegion{1, 25}));
  }
}

TEST(PtyTerminal, SameTermiosEveryField) {
  struct Case {
    const char* field;
    void (*change)(termios&);
  };
  const Case cases[] = {
      {"c_iflag", [](termios& t) { t.c_iflag ^= ICRNL; }},
      {"c_oflag", [](termios& t) { t.c_oflag ^= OPOST; }},
      {"c_cflag", [](termios& t) { t.c_cflag ^= PARENB; }},
      {"c_lflag", [](termios& t) { t.c_lflag ^= ECHO; }},
      {"c_cc[6]", [](termios& t) { t.c_cc[VMIN] ^= 1; }},
      {"ispeed", [](termios& t) { cfsetispeed(&t, B1200); }},
      {"ospeed", [](termios& t) { cfsetospeed(&t, B1200); }},
  };
  static_assert(VMIN == 6, "the c_cc case names VMIN by its index");
  const termios base = PtyTerminal({}).slave_termios();
  EXPECT_TRUE(same_termios(base, base));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    termios changed = base;
    c.change(changed);
    EXPECT_FALSE(same_termios(base, changed));
    EXPECT_NE(termios_diff(base, changed).find(c.field), std::string::npos)
        << termios_diff(base, changed);
  }
}

TEST(PtyTerminal, ExitStatusOrSignal) {
  struct Case {
    const char* name;
    const char* script;
    int signal_to_send;  // 0: none, the script ends by itself
    int status;
  };
  const Case cases[] = {
      {"exit code", "exit 7", 0, 7},
      {"own signal", "kill -TERM $$", 0, 128 + SIGTERM},
      {"hangup from the harness", "exec sleep 10", SIGHUP, 128 + SIGHUP},
      {"kill from the harness", "exec sleep 10", SIGKILL, 128 + SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyTerminal t({});
    t.spawn(sh(c.script));
    if (c.signal_to_send != 0) {
      EXPECT_EQ(t.wait_exit(50ms), std::nullopt);
      t.kill(c.signal_to_send);
    }
    EXPECT_EQ(t.wait_exit(wait_limit), c.status);
    EXPECT_EQ(t.wait_exit(0ms), c.status);  // and it stays known
  }
}

// Ctrl-Z and Ctrl-C act only on the terminal's foreground process group, and a stop by SIGTSTP
// only outside an orphaned one: the program must run as a shell's job would.
TEST(PtyTerminal, ProgramIsForegroundJob) {
  PtyTerminal t({});
  t.spawn({"sleep", "10"});
  t.send("\x1a");
  ASSERT_TRUE(t.pump_until([&] { return t.is_stopped(); }, wait_limit));
  t.kill(SIGCONT);
  ASSERT_TRUE(t.pump_until([&] { return !t.is_stopped(); }, wait_limit));
  t.send("\x03");
  EXPECT_EQ(t.wait_exit(wait_limit), 128 + SIGINT);
}

// A background process that outlives the program holds the slave, so no EIO ends the output:
// wait_exit must still return, and the terminal must take the process with it.
TEST(PtyTerminal, LeftoverProcessesEnd) {
  pid_t left_running = 0;
  {
    PtyTerminal t({});
    t.spawn(sh("sleep 30 & echo $!"));
    ASSERT_EQ(t.wait_exit(wait_limit), 0);
    left_running = std::stoi(t.row_text(1));
    EXPECT_EQ(::kill(left_running, 0), 0);
  }
  EXPECT_EQ(::kill(left_running, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(PtyTerminal, WindowSizeAndResize) {
  struct Case {
    bool no_size;
    const char* first_size;
  };
  for (const Case c : {Case{false, "25 80"}, Case{true, "0 0"}}) {
    SCOPED_TRACE(c.first_size);
    PtyTerminal::Options options;
    options.no_size = c.no_size;
    PtyTerminal t(options);
    t.spawn(sh("trap 'stty size' WINCH; stty size; while :; do sleep 0.01; done"));
    ASSERT_TRUE(t.wait_for_text(c.first_size, wait_limit)) << t.screen_text();
    t.resize(30, 100);
    EXPECT_TRUE(t.wait_for_text("30 100", wait_limit)) << t.screen_text();
    EXPECT_EQ(t.rows(), 30);
    EXPECT_EQ(t.row_text(30), "");
  }  // the destructor ends the endless loop
}

TEST(PtyTerminal, StreamsCanBeRedirected) {
  const std::string in_path = temp_path("in");
  const std::string out_path = temp_path("out");
  std::ofstream(in_path) << "abc\n";
  const int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(out_fd, 0);
  PtyTerminal t({});
  PtyTerminal::SpawnOptions options;
  options.stdin_from.path = in_path;
  options.stdout_to.fd = out_fd;
  t.spawn(sh(R"(read -r x; echo "got $x"; [ -t 0 ] || [ -t 1 ] || echo 'stderr on the pty' >&2)"),
          options);
  close(out_fd);
  ASSERT_EQ(t.wait_exit(wait_limit), 0);
  EXPECT_EQ(read_file(out_path), "got abc\n");
  EXPECT_EQ(t.row_text(1), "stderr on the pty");
  unlink(in_path.c_str());
  unlink(out_path.c_str());
}

TEST(PtyTerminal, ControllingTtyOptional) {
  for (const bool ctty : {true, false}) {
    SCOPED_TRACE(ctty);
    PtyTerminal t({});
    PtyTerminal::SpawnOptions options;
    options.controlling_tty = ctty;
    t.spawn(sh(R"([ -t 0 ] && printf 'tty '; if (: </dev/tty) 2>/dev/null; then echo ctty;
                  else echo none; fi)"),
            options);
    ASSERT_EQ(t.wait_exit(wait_limit), 0);
    EXPECT_EQ(t.row_text(1), ctty ? "tty ctty" : "tty none");
  }
}

TEST(PtyTerminal, EnvironmentTermExtras) {
  setenv("LINES", "99", 1);
  setenv("KZ_DROPPED", "1", 1);
  PtyTerminal::Options options;
  options.env_extra = {"KZ_ADDED=a=b", "KZ_DROPPED"};
  PtyTerminal t(options);
  t.spawn(sh(R"(echo "$TERM|${LINES-none}|$KZ_ADDED|${KZ_DROPPED-none}|${HOME:+home}")"));
  ASSERT_EQ(t.wait_exit(wait_limit), 0);
  unsetenv("LINES");
  unsetenv("KZ_DROPPED");
  EXPECT_EQ(t.row_text(1), std::string("xterm|none|a=b|none|") + (getenv("HOME") ? "home" : ""));
}

TEST(PtyTerminal, SpawnPathAndFailures) {
  PtyTerminal found({});
  found.spawn({"sh", "-c", "exit 4"});
  EXPECT_EQ(found.wait_exit(wait_limit), 4);
  EXPECT_THROW(found.spawn({"sh"}), std::logic_error);

  for (const char* name : {"/nonexistent/program", "no-such-program-anywhere"}) {
    SCOPED_TRACE(name);
    PtyTerminal missing({});
    EXPECT_THROW(missing.spawn({name}), std::runtime_error);
  }
}

// A terminal of the kitty keyboard protocol answers its query in order among the emulator's own
// answers; one without it stays silent. The modes pushed and popped are recorded either way, also
// when a sequence is split across writes.
TEST(PtyTerminal, KittyKeyboardProtocol) {
  struct Case {
    bool kitty;
    std::string answers;
  };
  for (const Case& c : {Case{true, "E[?1uE[?1;2c"}, Case{false, "E[?1;2c"}}) {
    SCOPED_TRACE(c.kitty);
    PtyTerminal::Options options;
    options.kitty_keyboard = c.kitty;
    PtyTerminal t(options);
    t.spawn(sh("stty raw -echo; printf '\\033[>1u\\033[?u\\033[c'; r=$(dd bs=1 count=" +
               std::to_string(c.answers.size()) +
               " 2>/dev/null); printf '<%s>' \"$r\" | tr '\\033' E; printf '\\033[<u'"));
    ASSERT_EQ(t.wait_exit(wait_limit), 0) << t.screen_text();
    EXPECT_EQ(t.row_text(1), "<" + c.answers + ">");
    for (const char* chunk : {"\033[", "<2", "u", "\033[=1;1u\033[>u"}) t.prefill(chunk);
    EXPECT_EQ(t.keyboard_mode_changes(),
              (std::vector<std::string>{"push 1", "pop 1", "pop 2", "push 0"}));
  }
}

// Held answers reach the program behind the keys typed first, in one write; once released, the
// next answers go at once.
TEST(PtyTerminal, AnswersHeldBack) {
  PtyTerminal::Options options;
  options.hold_answers = true;
  PtyTerminal t(options);
  t.spawn(sh(R"(stty raw -echo; printf '\033[6n'; a=$(dd bs=1 count=7 2>/dev/null)
                printf '<%s>' "$a" | tr '\033' E; printf '\033[6n'; b=$(dd bs=1 count=7 2>/dev/null)
                printf '<%s>' "$b" | tr '\033' E)"));
  ASSERT_TRUE(t.pump_until([&] { return !t.raw_output().empty(); }, wait_limit));
  t.pump_for(100ms);  // a while in which nothing may arrive: the answer is held
  EXPECT_EQ(t.row_text(1), "");
  t.release_answers("x");
  ASSERT_EQ(t.wait_exit(wait_limit), 0) << t.screen_text();
  EXPECT_EQ(t.row_text(1), "<xE[1;1R><E[1;10R>");
}

// More input than the pty takes at once must still arrive whole and in order.
TEST(PtyTerminal, LongInputIsQueued) {
  const std::string out_path = temp_path("long");
  std::string input;
  for (int i = 0; input.size() < 20000; ++i) input += std::to_string(i) + ",";
  input.resize(20000);
  PtyTerminal t({});
  termios raw = t.slave_termios();
  cfmakeraw(&raw);  // no line editing: a canonical line holds only 4095 bytes
  t.set_slave_termios(raw);
  t.spawn(sh("sleep 0.2; head -c 20000 > '" + out_path + "'"));
  t.send(input);
  ASSERT_EQ(t.wait_exit(wait_limit), 0);
  EXPECT_EQ(read_file(out_path), input);
  unlink(out_path.c_str());
}

}  // namespace
}  // namespace e2e
