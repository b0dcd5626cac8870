// A pseudo-terminal with libvterm as the terminal emulator, for end-to-end tests of console
// programs.
//
// The program runs on the slave side as the foreground job of its own session, as under a shell.
// Every byte it writes goes through libvterm, whose answers (the cursor position report among them)
// go back to the program as typed input. The screen, the cursor, the scroll region and the termios
// can then be asserted. Nothing here blocks without a bound: every wait takes a timeout, and the
// destructor kills and reaps whatever is still running.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

// True when the two termios agree in the four mode words, every c_cc entry and both speeds.
bool same_termios(const termios& a, const termios& b);

// The fields in which a and b differ, as "c_lflag 8a3b != 8a30, c_cc[6] 1 != 0", or "" when
// same_termios holds; for failure messages.
std::string termios_diff(const termios& a, const termios& b);

// A colour of a cell as the program set it: the terminal's default, a palette index, or RGB.
struct Color {
  enum class Kind { default_colour, indexed, rgb };
  Kind kind = Kind::default_colour;
  int index = -1;
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Color&) const = default;
};

// One screen cell: its text in UTF-8 ("" for a never-written cell, which shows as a blank), its
// width in columns (0 for the right half of a wide character) and the attributes it was written
// with.
struct Cell {
  std::string text;
  int width = 1;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  Color fg;
  Color bg;
};

// Scrolling margins as DECSTBM sets them, 1-based and inclusive.
struct ScrollRegion {
  int top = 1;
  int bottom = 25;
  bool operator==(const ScrollRegion&) const = default;
};

// How row_text treats the blanks at the end of a row.
enum class Trim { trailing, none };

// Follows the scrolling margins through a terminal output stream, as terminals apply them:
// CSI t;b r sets them (an empty or zero t means 1, an empty or zero b or one beyond the screen
// means the last row; t >= b means the full screen), CSI r resets them, and so do ESC c, the soft
// reset CSI ! p (which libvterm 0.1.4 ignores) and a resize. Sequences may be split across calls
// to feed.
class ScrollRegionTracker {
 public:
  explicit ScrollRegionTracker(int rows) : rows_(rows) { region_.bottom = rows; }
  void feed(std::string_view bytes);
  void resize(int rows);
  ScrollRegion region() const { return region_; }

 private:
  enum class State { ground, escape, csi };
  void step(unsigned char c);
  void finish_csi(unsigned char final_byte);
  void reset() { region_ = ScrollRegion{1, rows_}; }

  int rows_ = 25;
  ScrollRegion region_;
  State state_ = State::ground;
  std::string params_;         // parameter bytes of the CSI sequence being read
  std::string intermediates_;  // intermediate bytes of the ESC or CSI sequence being read
  bool malformed_ = false;     // a parameter byte after an intermediate, or too many of them
};

// Finds the kitty keyboard protocol's sequences in a terminal output stream: the query CSI ? u,
// the push CSI > flags u and the pop CSI < count u. Sequences may be split across calls; CAN, SUB
// and ESC end one, other controls inside one are skipped, as by ScrollRegionTracker.
class KeyboardModeScanner {
 public:
  struct Sequence {
    char marker = '?';  // '?', '>' or '<'
    int value = -1;     // the parameter, -1 when there is none
  };
  // Takes the next byte; returns the sequence it completes.
  std::optional<Sequence> step(unsigned char c);

 private:
  enum class State { ground, escape, csi };
  State state_ = State::ground;
  std::string params_;  // the parameter and intermediate bytes of the CSI sequence being read
};

class PtyTerminal {
 public:
  // rows x cols is the emulator's screen and, unless no_size, the pty's window size; no_size leaves
  // the pty at 0x0, as an unsized pty. env_extra entries "NAME=value" are added to the program's
  // environment, a bare "NAME" removes the variable. The program starts with the harness's
  // environment without LINES and COLUMNS and with TERM=xterm, before env_extra applies.
  // kitty_keyboard answers the kitty keyboard protocol's query CSI ? u with CSI ? 1 u, as a
  // terminal that speaks it; without it the query goes unanswered. hold_answers keeps every answer
  // of the emulator back until release_answers, as a slow terminal (or one far away) would;
  // answer_delay sends each answer that long after its query was read, as over a slow link.
  struct Options {
    int rows = 25;
    int cols = 80;
    std::vector<std::string> env_extra;
    bool no_size = false;
    bool kitty_keyboard = false;
    bool hold_answers = false;
    std::chrono::milliseconds answer_delay{0};
  };

  // Where one of the program's standard streams goes: the pty when neither is given, else an
  // open descriptor (duplicated, the caller keeps it) or a file (opened for reading for stdin,
  // created or truncated for the other two).
  struct Stream {
    int fd = -1;
    std::string path;
  };

  // How spawn starts the program. Without a controlling terminal the program still gets the pty as
  // its standard streams, but /dev/tty cannot be opened and no terminal signals reach it.
  // address_space_kb limits the program's address space (RLIMIT_AS, as `ulimit -v`); 0 leaves it.
  // stack_kb limits its stack (RLIMIT_STACK, as `ulimit -s`); 0 leaves it. blocked_signals are
  // blocked when it starts, as a parent's mask is inherited across exec.
  // refuse_threads makes every thread the program tries to start fail to start (EAGAIN).
  struct SpawnOptions {
    Stream stdin_from;
    Stream stdout_to;
    Stream stderr_to;
    bool controlling_tty = true;
    unsigned long address_space_kb = 0;
    unsigned long stack_kb = 0;
    std::vector<int> blocked_signals;
    bool refuse_threads = false;
  };

  // Opens the pty pair and the emulator; throws std::runtime_error when the pty cannot be had.
  explicit PtyTerminal(Options options);
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;
  // Kills (SIGKILL) the program and whatever it left running in its process group, and reaps
  // them.
  ~PtyTerminal();

  // Feeds bytes to the emulator only, as earlier output of a shell would have left the screen,
  // e.g. "line1\r\nline2\r\n$ " to put a prompt and the cursor on row 3. Answers are dropped.
  void prefill(std::string_view bytes);

  // Sets the termios of the slave, before spawn, so that a test can start from other settings.
  void set_slave_termios(const termios& t);

  // Opens the slave once more with `flags` (O_RDWR, O_NONBLOCK ...) and without making it a
  // controlling terminal; the caller owns the descriptor. For a stream of the program's with flags
  // of its own, or to write to the terminal beside the program.
  int open_slave(int flags) const;

  // Turns reading off and queues NUL bytes (which the emulator ignores) in the terminal's output,
  // written through the slave: `most` of them, or as many as fit before a write would block (a
  // terminal that has stopped reading). Returns the bytes queued.
  std::size_t fill_output(std::size_t most = SIZE_MAX);
  // While reading is off, pumping writes queued input and takes the reports but reads none of the
  // program's output, as a terminal that stops reading; turned on again, it reads what waited.
  void set_reading(bool on) { reading_ = on; }

  // Closes the master, as a terminal emulator that goes away; the kernel hangs the slave up. The
  // session leader ignores SIGHUP, so no hang-up signal reaches the program: it finds out from its
  // reads and writes. Nothing more is read or sent afterwards.
  void close_master();

  // Starts argv[0] (searched in PATH when it has no slash) as the foreground process group of a new
  // session whose controlling terminal is the pty, like a shell's job; once per terminal. Returns
  // when the program has been executed; throws std::runtime_error when it could not be.
  void spawn(std::vector<std::string> argv, SpawnOptions options);
  void spawn(std::vector<std::string> argv) { spawn(std::move(argv), SpawnOptions{}); }

  // Queues bytes as typed keys and writes what the program's input buffer takes, pumping for at
  // most a second while it is full; the rest is written by later pumps.
  void send(std::string_view bytes);
  // Ends hold_answers: queues typed_first and then the answers held so far, written together, as
  // keys typed just before the terminal answered; later answers go to the program at once.
  void release_answers(std::string_view typed_first = {});

  // Reads the program's output into the emulator and writes the queued input until cond() holds or
  // the timeout passes; returns cond(). The emulator answers the program only while pumping.
  bool pump_until(const std::function<bool()>& cond, std::chrono::milliseconds timeout);
  // Pumps for the whole duration, e.g. for the pause between an Esc and the next key.
  void pump_for(std::chrono::milliseconds duration);
  // Pumps until text shows on one row of the screen.
  bool wait_for_text(std::string_view text, std::chrono::milliseconds timeout);

  // Pumps until the program has ended and its output has been read (while reading is off, until it
  // has ended); returns its exit status, or 128 plus the signal that ended it, or nothing when the
  // timeout passed first.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout);
  // True while the program is stopped by a job-control signal.
  bool is_stopped() const;
  // True when the program has read every byte typed so far: none is queued here and none waits in
  // the terminal's input.
  bool input_read() const;
  // True while the program's main thread sleeps in a futex wait: where both programs wait for a
  // key, and nowhere during a run (the pause before the exit prompt spins or sleeps otherwise).
  bool sleeps_in_futex() const;
  // True while the program's main thread sleeps in poll or ppoll: where a write waits for room on
  // a full terminal or pipe (and, at start-up, where the terminal's answers are awaited).
  bool sleeps_in_poll() const;
  // True while the program's main thread runs or is ready to (R in /proc/PID/stat): in a run, which
  // makes no system call, and nowhere it waits.
  bool is_running() const;
  // True while every thread of the program but the main one sleeps (S): whatever a signal or the
  // terminal's answer set off on them (a repaint, say) is done.
  bool others_asleep() const;
  // The main thread's state letter in /proc/PID/stat, '?' when there is no running program.
  char process_state() const;
  // The kernel function the main thread sleeps in (/proc/PID/wchan), "" when there is none; for
  // failure messages too.
  std::string wait_channel() const;
  // Pumps until the program has read what was typed, then sits in its key wait, and its output has
  // been read: whatever the keys did is then on the screen. A key that ends in ESC may still be a
  // lone Esc's beginning, which the program takes only after its 50 ms wait; so the key wait must
  // hold past that. False when the timeout passed first or the program ended.
  bool wait_key_wait(std::chrono::milliseconds timeout);
  // Pumps until the program has read every byte typed so far; false when the timeout passed first.
  bool wait_input_read(std::chrono::milliseconds timeout);
  // Sends sig to the program itself, while it has not been seen to end.
  void kill(int sig);
  // Sends sig to the program's thread of that name (tgkill), while it has not been seen to end;
  // false when it has none.
  bool kill_thread(const std::string& name, int sig);
  // Sets the pty's window size (the kernel then sends SIGWINCH to the foreground process group) and
  // the emulator's size; the scrolling margins go back to the full screen.
  void resize(int rows, int cols);
  pid_t pid() const { return program_pid_; }

  // 1-based row, as UTF-8 text; never-written cells read as blanks, trailing blanks are dropped
  // unless trim is none.
  std::string row_text(int row, Trim trim = Trim::trailing) const;
  // All rows, trimmed, joined with '\n'; for failure messages.
  std::string screen_text() const;
  // 1-based; throws std::out_of_range outside the screen.
  Cell cell(int row, int col) const;
  // 1-based row and column; the column stays at the last one while a wrap is pending.
  std::pair<int, int> cursor() const;
  // The cursor's visibility as DECTCEM (CSI ?25 h/l) last set it; visible at start.
  bool cursor_visible() const { return cursor_visible_; }
  int bell_count() const { return bell_count_; }
  int rows() const { return rows_; }
  int cols() const { return cols_; }

  // The scrolling margins now in force, from the stream fed to the emulator (see
  // ScrollRegionTracker).
  ScrollRegion scroll_region() const { return tracker_.region(); }
  // Asks the emulator itself: moves the cursor to the bottom row, outside origin mode, and feeds a
  // line feed; true when that scrolled the whole screen, as it does with no margins set. This
  // changes the screen and the cursor, so use it after the other assertions.
  bool full_screen_scrolls();

  // tcgetattr of the slave; works before spawn, while the program runs and after it ended.
  termios slave_termios() const;
  // Every byte the program wrote, in order.
  const std::string& raw_output() const { return raw_output_; }
  // The kitty keyboard modes the program pushed (CSI > flags u) and popped (CSI < count u), in
  // order, as "push 1" and "pop 1"; recorded with or without kitty_keyboard.
  const std::vector<std::string>& keyboard_mode_changes() const { return keyboard_mode_changes_; }

 private:
  void feed(std::string_view bytes);
  void answer(std::string_view bytes);
  void send_due_answers();
  void pump_once(std::chrono::milliseconds max_wait);
  void read_master();
  void read_reports();
  void flush_input();
  struct Callbacks;  // libvterm's callbacks, in the implementation

  int rows_ = 25;
  int cols_ = 80;
  std::vector<std::string> env_extra_;
  int master_fd_ = -1;
  int slave_fd_ = -1;   // held until spawn hands it to the program
  int report_fd_ = -1;  // the session leader's reports: the program's pid, then its status
  std::string report_buffer_;
  bool master_done_ = false;  // EIO: every holder of the slave has closed it
  bool reading_ = true;       // pumping reads the program's output
  std::string slave_name_;
  pid_t leader_pid_ = -1;   // the session leader, our child
  pid_t program_pid_ = -1;  // the program, the leader's child
  int exec_errno_ = 0;      // why the program could not be executed
  std::optional<int> exit_status_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool kitty_keyboard_ = false;
  bool drop_answers_ = false;
  bool hold_answers_ = false;
  std::string held_answers_;
  struct LateAnswer {
    std::chrono::steady_clock::time_point due;
    std::string bytes;
  };
  std::chrono::milliseconds answer_delay_{0};
  std::deque<LateAnswer> late_answers_;
  std::string pending_input_;
  bool last_typed_esc_ = false;  // the last byte sent was ESC
  std::string raw_output_;
  ScrollRegionTracker tracker_;
  KeyboardModeScanner keyboard_modes_;
  std::vector<std::string> keyboard_mode_changes_;
  bool cursor_visible_ = true;
  int bell_count_ = 0;
  int pushed_lines_ = 0;
};

}  // namespace e2e
