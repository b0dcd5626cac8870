#include "tests/e2e/support/pty_terminal.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stddef.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// ---------------------------------------------------------------------------------------------
// termios

struct TermiosField {
  const char* name;
  tcflag_t termios::*field;
};

constexpr TermiosField termios_fields[] = {{"c_iflag", &termios::c_iflag},
                                           {"c_oflag", &termios::c_oflag},
                                           {"c_cflag", &termios::c_cflag},
                                           {"c_lflag", &termios::c_lflag}};

std::string hex(unsigned long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%lx", value);
  return text;
}

// ---------------------------------------------------------------------------------------------
// Starting the program. Everything after fork runs in a copy of the harness, so it sticks to
// async-signal-safe calls and to what spawn prepared beforehand.

// What the session leader tells the harness, one record per write (a pipe keeps those whole).
enum class ReportKind : std::int32_t { started = 1, exec_failed = 2, ended = 3 };
struct Report {
  ReportKind kind = ReportKind::started;
  std::int32_t value = 0;  // the program's pid, errno, or the raw wait status
};

// Where the session leader keeps its descriptors; everything else of the harness is closed.
constexpr int leader_slave_fd = 3;
constexpr int leader_report_fd = 4;

struct LeaderPlan {
  const char* path = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  int stdio[3] = {-1, -1, -1};
  int slave_fd = -1;
  int report_fd = -1;
  bool controlling_tty = true;
  unsigned long address_space_kb = 0;
  unsigned long stack_kb = 0;
  sigset_t blocked{};
  bool refuse_threads = false;
  pid_t harness = -1;
};

void write_report(ReportKind kind, int value) {
  const Report report{kind, value};
  while (write(leader_report_fd, &report, sizeof report) < 0 && errno == EINTR) {
  }
}

void close_from(int lowest) {
  if (close_range(static_cast<unsigned>(lowest), ~0U, 0) == 0) return;
  const long top = sysconf(_SC_OPEN_MAX);
  for (long fd = lowest; fd < top; ++fd) close(static_cast<int>(fd));
}

// A seccomp filter under which clone3 is missing (so the C library falls back to clone) and a
// clone that would start a thread fails with EAGAIN, as when no thread can be had; processes can
// still be started.
void refuse_threads() {
  constexpr auto errno_return = [](int error) {
    return static_cast<std::uint32_t>(SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(error));
  };
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, errno_return(ENOSYS)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, errno_return(EAGAIN)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program);
}

[[noreturn]] void exec_program(const LeaderPlan& plan, int exec_error_fd) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  setpgid(0, 0);
  // The crash signals of the tests leave no core files behind.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  if (plan.address_space_kb != 0) {
    const rlimit space{plan.address_space_kb * 1024, plan.address_space_kb * 1024};
    setrlimit(RLIMIT_AS, &space);
  }
  if (plan.stack_kb != 0) {
    const rlimit stack{plan.stack_kb * 1024, plan.stack_kb * 1024};
    setrlimit(RLIMIT_STACK, &stack);
  }
  if (plan.controlling_tty) {
    // Become the foreground job before the program can touch the terminal; a background group
    // doing this would get SIGTTOU.
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, nullptr);
    tcsetpgrp(leader_slave_fd, getpid());
  }
  // Start as from a shell: default dispositions (the harness ignores SIGPIPE), nothing blocked.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &default_action, nullptr);
  }
  sigprocmask(SIG_SETMASK, &plan.blocked, nullptr);
  if (plan.refuse_threads) refuse_threads();
  execve(plan.path, plan.argv, plan.envp);
  const int error = errno;
  while (write(exec_error_fd, &error, sizeof error) < 0 && errno == EINTR) {
  }
  _exit(127);
}

// The session leader plays the login shell: it owns the session and the controlling terminal and
// runs the program as a job in a process group of its own. A program that is its own session
// leader would be in an orphaned process group, where the kernel discards SIGTSTP. It reports the
// program's pid and its end, reaps every descendant left behind, and exits when none is left. It
// ignores SIGHUP, as a multiplexer that outlives its terminal does: when the terminal goes away the
// kernel signals only the session leader, so the program hears of it from its reads and writes.
[[noreturn]] void run_session_leader(const LeaderPlan& plan) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != plan.harness) _exit(1);
  signal(SIGHUP, SIG_IGN);
  setsid();
  prctl(PR_SET_CHILD_SUBREAPER, 1);

  int keep[5] = {plan.stdio[0], plan.stdio[1], plan.stdio[2], plan.slave_fd, plan.report_fd};
  for (int& fd : keep) fd = fcntl(fd, F_DUPFD, 5);  // above the targets, so no dup2 clobbers one
  for (int target = 0; target < 5; ++target) dup2(keep[target], target);
  close_from(5);
  fcntl(leader_slave_fd, F_SETFD, FD_CLOEXEC);
  fcntl(leader_report_fd, F_SETFD, FD_CLOEXEC);

  int exec_pipe[2] = {-1, -1};
  if ((plan.controlling_tty && ioctl(leader_slave_fd, TIOCSCTTY, 0) < 0) ||
      pipe2(exec_pipe, O_CLOEXEC) < 0) {
    write_report(ReportKind::exec_failed, errno);
    _exit(1);
  }
  const pid_t pid = fork();
  if (pid < 0) {
    write_report(ReportKind::exec_failed, errno);
    _exit(1);
  }
  if (pid == 0) {
    close(exec_pipe[0]);
    exec_program(plan, exec_pipe[1]);
  }
  close(exec_pipe[1]);
  setpgid(pid, pid);  // the child does it too; whichever runs first
  // Keep the slave open only while the program runs: the harness then reads EIO once nothing the
  // program left behind holds it, and not before the program has ended.
  for (int fd = 0; fd < leader_slave_fd; ++fd) close(fd);

  int error = 0;
  ssize_t got = 0;
  while ((got = read(exec_pipe[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  if (got == sizeof error) {
    write_report(ReportKind::exec_failed, error);
  } else {
    write_report(ReportKind::started, pid);
  }
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(-1, &status, 0);
    if (done < 0) {
      if (errno == EINTR) continue;
      break;  // ECHILD: nothing left
    }
    if (done == pid) {
      close(leader_slave_fd);
      if (got != sizeof error) write_report(ReportKind::ended, status);
    }
  }
  _exit(0);
}

void prepare_signals() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    // A write to a pty or pipe whose reader has gone must fail with EPIPE, not end the tests.
    action.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &action, nullptr);
    // An ignored SIGCHLD would make the kernel reap our children before waitpid sees them.
    struct sigaction current {};
    sigaction(SIGCHLD, nullptr, &current);
    if (current.sa_handler == SIG_IGN) {
      action.sa_handler = SIG_DFL;
      sigaction(SIGCHLD, &action, nullptr);
    }
  });
}

std::string resolve_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (true) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    const std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return name;  // execve then fails with ENOENT
    dirs.remove_prefix(colon + 1);
  }
}

std::vector<std::string> program_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  const auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  const auto drop = [&](std::string_view name) {
    std::erase_if(env, [&](const std::string& entry) { return name_of(entry) == name; });
  };
  for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
  // The harness's own terminal size must not leak into a program that should ask the pty.
  drop("LINES");
  drop("COLUMNS");
  drop("TERM");
  env.emplace_back("TERM=xterm");
  for (const std::string& entry : extra) {
    drop(name_of(entry));
    if (entry.find('=') != std::string::npos) env.push_back(entry);
  }
  return env;
}

std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Descriptors spawn opened for the program, closed when spawn returns.
struct OpenedFds {
  std::vector<int> fds;
  ~OpenedFds() {
    for (int fd : fds) close(fd);
  }
};

std::optional<int> decode_wait_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return std::nullopt;
}

void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

Color to_color(const VTermColor& color, bool is_default) {
  if (is_default) return Color{};
  if (VTERM_COLOR_IS_INDEXED(&color)) return Color{Color::Kind::indexed, color.indexed.idx};
  return Color{Color::Kind::rgb, -1, color.rgb.red, color.rgb.green, color.rgb.blue};
}

}  // namespace

bool same_termios(const termios& a, const termios& b) {
  return termios_diff(a, b).empty();
}

std::string termios_diff(const termios& a, const termios& b) {
  std::string diff;
  const auto note = [&](const std::string& name, unsigned long x, unsigned long y) {
    if (x == y) return;
    if (!diff.empty()) diff += ", ";
    diff += name + " " + hex(x) + " != " + hex(y);
  };
  for (const TermiosField& f : termios_fields) note(f.name, a.*f.field, b.*f.field);
  for (int i = 0; i < NCCS; ++i) note("c_cc[" + std::to_string(i) + "]", a.c_cc[i], b.c_cc[i]);
  note("ispeed", cfgetispeed(&a), cfgetispeed(&b));
  note("ospeed", cfgetospeed(&a), cfgetospeed(&b));
  return diff;
}

// ---------------------------------------------------------------------------------------------
// ScrollRegionTracker

void ScrollRegionTracker::feed(std::string_view bytes) {
  for (char ch : bytes) step(static_cast<unsigned char>(ch));
}

void ScrollRegionTracker::resize(int rows) {
  rows_ = rows;
  reset();
}

void ScrollRegionTracker::step(unsigned char c) {
  constexpr unsigned char esc = 0x1B;
  if (c == 0x18 || c == 0x1A) {  // CAN and SUB abort a sequence
    state_ = State::ground;
    return;
  }
  if (c == esc) {  // starts a sequence, aborting one in progress (a string's ST among them)
    intermediates_.clear();
    state_ = State::escape;
    return;
  }
  if (c < 0x20) return;  // other controls are executed in the middle of a sequence
  switch (state_) {
    case State::ground:
      return;
    case State::escape:
      if (c < 0x30) {
        intermediates_ += static_cast<char>(c);
        return;
      }
      if (c == '[' && intermediates_.empty()) {
        params_.clear();
        malformed_ = false;
        state_ = State::csi;
        return;
      }
      if (c == 'c' && intermediates_.empty()) reset();  // RIS
      state_ = State::ground;
      return;
    case State::csi:
      if (c < 0x30) {
        intermediates_ += static_cast<char>(c);
      } else if (c < 0x40) {
        if (!intermediates_.empty() || params_.size() >= 32) malformed_ = true;
        params_ += static_cast<char>(c);
      } else if (c < 0x7F) {
        finish_csi(c);
        state_ = State::ground;
      }
      return;
  }
}

void ScrollRegionTracker::finish_csi(unsigned char final_byte) {
  if (malformed_) return;
  if (final_byte == 'p' && intermediates_ == "!" && params_.empty()) {  // DECSTR
    reset();
    return;
  }
  if (final_byte != 'r' || !intermediates_.empty()) return;
  if (params_.find_first_not_of("0123456789;") != std::string::npos) return;  // CSI ? r and so on
  int values[2] = {0, 0};
  int index = 0;
  for (char ch : params_) {
    if (ch == ';') {
      if (++index >= 2) break;
    } else {
      values[index] = std::min(values[index] * 10 + (ch - '0'), 100000);
    }
  }
  const int top = values[0] == 0 ? 1 : values[0];
  const int bottom = values[1] == 0 ? rows_ : std::min(values[1], rows_);
  region_ = top < bottom ? ScrollRegion{top, bottom} : ScrollRegion{1, rows_};
}

// ---------------------------------------------------------------------------------------------
// KeyboardModeScanner

std::optional<KeyboardModeScanner::Sequence> KeyboardModeScanner::step(unsigned char c) {
  if (c == 0x18 || c == 0x1A) {
    state_ = State::ground;
    return std::nullopt;
  }
  if (c == 0x1B) {
    state_ = State::escape;
    return std::nullopt;
  }
  if (c < 0x20 || c == 0x7F) return std::nullopt;
  switch (state_) {
    case State::ground:
      return std::nullopt;
    case State::escape:
      state_ = c == '[' ? State::csi : State::ground;
      params_.clear();
      return std::nullopt;
    case State::csi:
      if (c < 0x40) {
        if (params_.size() < 16) params_ += static_cast<char>(c);
        return std::nullopt;
      }
      state_ = State::ground;
      break;
  }
  const bool kitty = c == 'u' && !params_.empty() &&
                     std::string_view("?><").find(params_[0]) != std::string_view::npos;
  if (!kitty || params_.find_first_not_of("0123456789", 1) != std::string::npos) {
    return std::nullopt;
  }
  Sequence sequence{params_[0], params_.size() > 1 ? 0 : -1};
  for (char ch : params_.substr(1))
    sequence.value = std::min(sequence.value * 10 + (ch - '0'), 100000);
  return sequence;
}

// ---------------------------------------------------------------------------------------------
// PtyTerminal

struct PtyTerminal::Callbacks {
  static PtyTerminal& self(void* user) { return *static_cast<PtyTerminal*>(user); }

  static void output(const char* bytes, std::size_t len, void* user) {
    self(user).answer(std::string_view(bytes, len));
  }
  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) self(user).cursor_visible_ = value->boolean != 0;
    return 1;
  }
  static int bell(void* user) {
    ++self(user).bell_count_;
    return 1;
  }
  static int sb_pushline(int /*cols*/, const VTermScreenCell* /*cells*/, void* user) {
    ++self(user).pushed_lines_;
    return 1;
  }

  static constexpr VTermScreenCallbacks screen = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = &settermprop,
      .bell = &bell,
      .resize = nullptr,
      .sb_pushline = &sb_pushline,
      .sb_popline = nullptr,
  };
};

PtyTerminal::PtyTerminal(Options options)
    : rows_(options.rows),
      cols_(options.cols),
      env_extra_(std::move(options.env_extra)),
      kitty_keyboard_(options.kitty_keyboard),
      hold_answers_(options.hold_answers),
      answer_delay_(options.answer_delay),
      tracker_(options.rows) {
  if (rows_ < 1 || cols_ < 1)
    throw std::invalid_argument("PtyTerminal: rows and cols must be >= 1");
  prepare_signals();
  const auto give_up = [this](const char* what) {
    const int error = errno;
    if (slave_fd_ >= 0) close(slave_fd_);
    if (master_fd_ >= 0) close(master_fd_);
    errno = error;
    fail(what);
  };
  master_fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_fd_ < 0) give_up("posix_openpt");
  char name[128];
  if (grantpt(master_fd_) < 0 || unlockpt(master_fd_) < 0 ||
      ptsname_r(master_fd_, name, sizeof name) != 0) {
    give_up("pty slave");
  }
  slave_fd_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_fd_ < 0) give_up(name);
  slave_name_ = name;
  if (fcntl(master_fd_, F_SETFL, O_NONBLOCK) < 0) give_up("pty master");
  if (!options.no_size) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(cols_);
    if (ioctl(master_fd_, TIOCSWINSZ, &size) < 0) give_up("TIOCSWINSZ");
  }
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &Callbacks::output, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &Callbacks::screen, this);
  vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
  if (leader_pid_ > 0) {
    // Also what the program left running in its process group. Once the program has ended and
    // nothing of its group is left, the group's id is free and may already be another test's
    // program's (pids wrap quickly on a busy machine): the group is signalled only while its id
    // is no process's, or a process's of this session.
    if (program_pid_ > 0) {
      const pid_t session = getsid(program_pid_);
      if (session == leader_pid_ || (session < 0 && errno == ESRCH)) {
        ::kill(-program_pid_, SIGKILL);
      }
      if (session == leader_pid_ && !exit_status_) ::kill(program_pid_, SIGKILL);
    }
    // The leader exits once it has reaped what is left; give it a moment, then insist.
    int status = 0;
    pid_t done = 0;
    for (int tries = 0; tries < 2000 && (done = waitpid(leader_pid_, &status, WNOHANG)) == 0;
         ++tries) {
      usleep(1000);
    }
    if (done == 0) {
      ::kill(leader_pid_, SIGKILL);
      while (waitpid(leader_pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  if (report_fd_ >= 0) close(report_fd_);
  if (slave_fd_ >= 0) close(slave_fd_);
  if (master_fd_ >= 0) close(master_fd_);
  if (vt_ != nullptr) vterm_free(vt_);
}

void PtyTerminal::feed(std::string_view bytes) {
  tracker_.feed(bytes);
  // libvterm knows nothing of the kitty keyboard protocol: the harness answers its query, after
  // the emulator's answers to what came before it.
  std::size_t done = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto sequence = keyboard_modes_.step(static_cast<unsigned char>(bytes[i]));
    if (!sequence) continue;
    if (sequence->marker == '>') {
      keyboard_mode_changes_.push_back("push " + std::to_string(std::max(sequence->value, 0)));
    } else if (sequence->marker == '<') {
      keyboard_mode_changes_.push_back("pop " + std::to_string(std::max(sequence->value, 1)));
    } else if (kitty_keyboard_) {
      vterm_input_write(vt_, bytes.data() + done, i + 1 - done);
      done = i + 1;
      answer("\033[?1u");
    }
  }
  vterm_input_write(vt_, bytes.data() + done, bytes.size() - done);
}

void PtyTerminal::answer(std::string_view bytes) {
  if (drop_answers_) return;
  if (hold_answers_) {
    held_answers_.append(bytes);
  } else if (answer_delay_.count() > 0) {
    late_answers_.push_back({Clock::now() + answer_delay_, std::string(bytes)});
  } else {
    pending_input_.append(bytes);
  }
}

void PtyTerminal::send_due_answers() {
  const auto now = Clock::now();
  while (!late_answers_.empty() && late_answers_.front().due <= now) {
    pending_input_ += late_answers_.front().bytes;
    late_answers_.pop_front();
  }
}

void PtyTerminal::prefill(std::string_view bytes) {
  drop_answers_ = true;
  feed(bytes);
  drop_answers_ = false;
}

void PtyTerminal::set_slave_termios(const termios& t) {
  if (slave_fd_ < 0) throw std::logic_error("PtyTerminal::set_slave_termios: after spawn");
  if (tcsetattr(slave_fd_, TCSANOW, &t) < 0) fail("tcsetattr");
}

int PtyTerminal::open_slave(int flags) const {
  const int fd = open(slave_name_.c_str(), flags | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) fail(slave_name_);
  return fd;
}

std::size_t PtyTerminal::fill_output(std::size_t most) {
  set_reading(false);
  const int fd = open_slave(O_WRONLY | O_NONBLOCK);
  const std::string zeros(4096, '\0');
  std::size_t queued = 0;
  const auto fill = [&] {
    while (queued < most) {
      const ssize_t put = write(fd, zeros.data(), std::min(zeros.size(), most - queued));
      if (put > 0) {
        queued += static_cast<std::size_t>(put);
      } else if (put < 0 && errno == EINTR) {
        continue;
      } else {
        break;
      }
    }
  };
  // The kernel moves what the master can hold into its input in its own time, in steps, each
  // making room again: fill up what each step freed, until none comes within a while.
  const auto master_input = [this] {
    int waiting = 0;
    return ioctl(master_fd_, FIONREAD, &waiting) == 0 ? waiting : -1;
  };
  fill();
  for (int seen = master_input(); queued < most;) {
    const auto deadline = Clock::now() + milliseconds{seen == 0 ? 1000 : 20};
    while (master_input() == seen && Clock::now() < deadline) usleep(1000);
    const int now = master_input();
    if (now == seen) break;
    seen = now;
    fill();
  }
  close(fd);
  return queued;
}

void PtyTerminal::close_master() {
  if (master_fd_ >= 0) close(master_fd_);
  master_fd_ = -1;
  master_done_ = true;
  pending_input_.clear();
}

termios PtyTerminal::slave_termios() const {
  // Before spawn the slave is at hand; later the master answers for it (Linux applies termios
  // requests on a pty master to its slave).
  termios t{};
  if (tcgetattr(slave_fd_ >= 0 ? slave_fd_ : master_fd_, &t) < 0) fail("tcgetattr");
  return t;
}

void PtyTerminal::spawn(std::vector<std::string> argv, SpawnOptions options) {
  if (leader_pid_ > 0 || slave_fd_ < 0) {
    throw std::logic_error("PtyTerminal::spawn: a program was already started");
  }
  if (argv.empty()) throw std::invalid_argument("PtyTerminal::spawn: empty argv");
  const std::string path = resolve_program(argv[0]);
  std::vector<std::string> env = program_environment(env_extra_);
  const std::vector<char*> argv_pointers = c_strings(argv);
  const std::vector<char*> env_pointers = c_strings(env);

  OpenedFds opened;
  const auto stream_fd = [&](const Stream& stream, int flags) {
    if (stream.fd >= 0) return stream.fd;
    if (stream.path.empty()) return slave_fd_;
    const int fd = open(stream.path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) fail(stream.path);
    opened.fds.push_back(fd);
    return fd;
  };
  LeaderPlan plan;
  plan.path = path.c_str();
  plan.argv = argv_pointers.data();
  plan.envp = env_pointers.data();
  plan.stdio[0] = stream_fd(options.stdin_from, O_RDONLY);
  plan.stdio[1] = stream_fd(options.stdout_to, O_WRONLY | O_CREAT | O_TRUNC);
  plan.stdio[2] = stream_fd(options.stderr_to, O_WRONLY | O_CREAT | O_TRUNC);
  plan.slave_fd = slave_fd_;
  plan.controlling_tty = options.controlling_tty;
  plan.address_space_kb = options.address_space_kb;
  plan.stack_kb = options.stack_kb;
  sigemptyset(&plan.blocked);
  for (const int sig : options.blocked_signals) sigaddset(&plan.blocked, sig);
  plan.refuse_threads = options.refuse_threads;
  plan.harness = getpid();

  int report_pipe[2] = {-1, -1};
  if (pipe2(report_pipe, O_CLOEXEC) < 0) fail("pipe2");
  plan.report_fd = report_pipe[1];
  const pid_t pid = fork();
  if (pid == 0) run_session_leader(plan);
  const int fork_error = errno;
  close(report_pipe[1]);
  if (pid < 0) {
    close(report_pipe[0]);
    errno = fork_error;
    fail("fork");
  }
  leader_pid_ = pid;
  report_fd_ = report_pipe[0];
  fcntl(report_fd_, F_SETFL, O_NONBLOCK);
  close(slave_fd_);
  slave_fd_ = -1;

  constexpr milliseconds start_limit{10000};
  pump_until([this] { return program_pid_ > 0 || exec_errno_ != 0 || report_fd_ < 0; },
             start_limit);
  if (program_pid_ > 0) return;
  // The leader exits by itself after a failure; wait for that so that nothing is left behind.
  pump_until([this] { return report_fd_ < 0; }, start_limit);
  errno = exec_errno_;
  if (errno == 0) throw std::runtime_error("cannot run " + path + ": no report from the session");
  fail("cannot run " + path);
}

void PtyTerminal::send(std::string_view bytes) {
  if (!bytes.empty()) last_typed_esc_ = bytes.back() == '\x1b';
  pending_input_.append(bytes);
  flush_input();
  pump_until([this] { return pending_input_.empty(); }, milliseconds{1000});
}

void PtyTerminal::release_answers(std::string_view typed_first) {
  hold_answers_ = false;
  std::string input(typed_first);
  input += held_answers_;
  held_answers_.clear();
  send(input);
}

bool PtyTerminal::pump_until(const std::function<bool()>& cond, milliseconds timeout) {
  // Short slices, so that a condition on something other than the pty (a process stopping, say)
  // is seen soon after it holds.
  constexpr milliseconds slice{10};
  const auto deadline = Clock::now() + timeout;
  while (!cond()) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return cond();
    pump_once(std::min(left, slice));
  }
  return true;
}

void PtyTerminal::pump_for(milliseconds duration) {
  pump_until([] { return false; }, duration);
}

bool PtyTerminal::wait_for_text(std::string_view text, milliseconds timeout) {
  return pump_until(
      [&] {
        for (int row = 1; row <= rows_; ++row) {
          if (row_text(row, Trim::none).find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

void PtyTerminal::pump_once(milliseconds max_wait) {
  send_due_answers();
  if (!late_answers_.empty()) {
    const auto until_due =
        std::chrono::ceil<milliseconds>(late_answers_.front().due - Clock::now());
    max_wait = std::clamp(until_due, milliseconds{0}, max_wait);
  }
  pollfd fds[2] = {};
  nfds_t count = 0;
  pollfd* master = nullptr;
  pollfd* reports = nullptr;
  const short master_events =
      static_cast<short>((reading_ ? POLLIN : 0) | (pending_input_.empty() ? 0 : POLLOUT));
  if (!master_done_ && master_events != 0) {
    master = &fds[count++];
    *master = pollfd{master_fd_, master_events, 0};
  }
  if (report_fd_ >= 0) {
    reports = &fds[count++];
    *reports = pollfd{report_fd_, POLLIN, 0};
  }
  if (count == 0) {  // nothing to read or write; just let the time pass
    usleep(static_cast<useconds_t>(max_wait.count() * 1000));
    return;
  }
  if (poll(fds, count, static_cast<int>(max_wait.count())) <= 0) return;
  if (master != nullptr && master->revents != 0) {
    if (reading_) read_master();
    flush_input();
  }
  if (reports != nullptr && reports->revents != 0) read_reports();
}

void PtyTerminal::read_master() {
  char buffer[4096];
  // Bounded, so that a program that writes without pause cannot keep a pump from its deadline.
  for (int reads = 0; reads < 64; ++reads) {
    const ssize_t got = read(master_fd_, buffer, sizeof buffer);
    if (got > 0) {
      const std::string_view bytes(buffer, static_cast<std::size_t>(got));
      raw_output_ += bytes;
      feed(bytes);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return;
    master_done_ = true;  // EIO: every holder of the slave has closed it
    pending_input_.clear();
    return;
  }
}

void PtyTerminal::flush_input() {
  while (!pending_input_.empty() && !master_done_) {
    const ssize_t put = write(master_fd_, pending_input_.data(), pending_input_.size());
    if (put > 0) {
      pending_input_.erase(0, static_cast<std::size_t>(put));
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else if (put < 0 && errno == EAGAIN) {
      return;
    } else {
      pending_input_.clear();
    }
  }
}

void PtyTerminal::read_reports() {
  char buffer[256];
  for (;;) {
    const ssize_t got = read(report_fd_, buffer, sizeof buffer);
    if (got > 0) {
      report_buffer_.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) break;
    // End of file: the leader is gone; reap it.
    close(report_fd_);
    report_fd_ = -1;
    int status = 0;
    while (waitpid(leader_pid_, &status, 0) < 0 && errno == EINTR) {
    }
    leader_pid_ = -1;
    break;
  }
  while (report_buffer_.size() >= sizeof(Report)) {
    Report report;
    std::memcpy(&report, report_buffer_.data(), sizeof report);
    report_buffer_.erase(0, sizeof report);
    switch (report.kind) {
      case ReportKind::started:
        program_pid_ = report.value;
        break;
      case ReportKind::exec_failed:
        exec_errno_ = report.value;
        break;
      case ReportKind::ended:
        exit_status_ = decode_wait_status(report.value);
        break;
    }
  }
}

std::optional<int> PtyTerminal::wait_exit(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  if (!pump_until([this] { return exit_status_.has_value() || report_fd_ < 0; }, timeout)) {
    return std::nullopt;
  }
  // Read what the program wrote before it ended. EIO marks the end of it, unless something the
  // program left running still holds the slave: then stop once the output has been quiet a while.
  constexpr milliseconds quiet{100};
  while (reading_ && !master_done_ && Clock::now() < deadline) {
    const std::size_t before = raw_output_.size();
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
    if (!pump_until([this] { return master_done_; }, std::min(quiet, left)) &&
        raw_output_.size() == before) {
      break;
    }
  }
  return exit_status_;
}

char PtyTerminal::process_state() const {
  if (program_pid_ <= 0 || exit_status_) return '?';
  std::ifstream stat("/proc/" + std::to_string(program_pid_) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() ? line[paren + 2] : '?';
}

bool PtyTerminal::is_stopped() const {
  return process_state() == 'T';
}

bool PtyTerminal::is_running() const {
  return process_state() == 'R';
}

bool PtyTerminal::others_asleep() const {
  if (program_pid_ <= 0 || exit_status_) return false;
  const std::string tasks = "/proc/" + std::to_string(program_pid_) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    if (task.path().filename() == std::to_string(program_pid_)) continue;
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t paren = line.rfind(')');
    if (paren == std::string::npos || paren + 2 >= line.size() || line[paren + 2] != 'S') {
      return false;
    }
  }
  return !error;
}

std::string PtyTerminal::wait_channel() const {
  if (program_pid_ <= 0 || exit_status_) return "";
  std::ifstream wchan("/proc/" + std::to_string(program_pid_) + "/wchan");
  std::string where;
  std::getline(wchan, where);
  return where;
}

bool PtyTerminal::input_read() const {
  if (!pending_input_.empty()) return false;
  if (master_done_) return true;
  const int fd = open(slave_name_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return true;  // hung up: nothing is left to read
  int waiting = 0;
  const bool empty = ioctl(fd, FIONREAD, &waiting) == 0 && waiting == 0;
  close(fd);
  return empty;
}

bool PtyTerminal::sleeps_in_futex() const {
  // The kernel function the thread sleeps in: futex_wait_queue, __futex_wait ... by version.
  return wait_channel().find("futex") != std::string::npos;
}

bool PtyTerminal::sleeps_in_poll() const {
  // do_sys_poll for both poll and ppoll.
  return wait_channel().find("poll") != std::string::npos;
}

bool PtyTerminal::wait_input_read(milliseconds timeout) {
  return pump_until([this] { return input_read(); }, timeout);
}

bool PtyTerminal::wait_key_wait(milliseconds timeout) {
  // The state must hold on consecutive looks for a while: a key just read may still be on its way
  // from the reader thread to the key wait, and a trailing ESC waits 50 ms in the decoder.
  const auto hold = last_typed_esc_ ? milliseconds{100} : milliseconds{20};
  std::optional<Clock::time_point> since;
  const bool held = pump_until(
      [&] {
        if (exit_status_) return true;
        if (!input_read() || !sleeps_in_futex()) {
          since.reset();
          return false;
        }
        if (!since) since = Clock::now();
        return Clock::now() - *since >= hold;
      },
      timeout);
  return held && !exit_status_;
}

void PtyTerminal::kill(int sig) {
  // An ended program's pid may be another process's already, unless it is of this session.
  if (program_pid_ > 0 && !exit_status_ && getsid(program_pid_) == leader_pid_) {
    ::kill(program_pid_, sig);
  }
}

bool PtyTerminal::kill_thread(const std::string& name, int sig) {
  if (program_pid_ <= 0 || exit_status_ || getsid(program_pid_) != leader_pid_) return false;
  std::error_code error;
  const std::string tasks = "/proc/" + std::to_string(program_pid_) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream comm(task.path() / "comm");
    std::string thread_name;
    std::getline(comm, thread_name);
    if (thread_name != name) continue;
    const long tid = std::stol(task.path().filename().string());
    return syscall(SYS_tgkill, program_pid_, tid, sig) == 0;
  }
  return false;
}

void PtyTerminal::resize(int rows, int cols) {
  if (rows < 1 || cols < 1)
    throw std::invalid_argument("PtyTerminal::resize: rows and cols must be >= 1");
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  if (ioctl(master_fd_, TIOCSWINSZ, &size) < 0) fail("TIOCSWINSZ");
  vterm_set_size(vt_, rows, cols);
  rows_ = rows;
  cols_ = cols;
  // libvterm keeps the margins through a resize, even below a shrunk screen, where its next scroll
  // writes out of bounds. Reset them, and put the cursor back where the resize left it.
  const auto [row, col] = cursor();
  prefill("\033[r\033[" + std::to_string(row) + ";" + std::to_string(col) + "H");
  tracker_.resize(rows);
}

Cell PtyTerminal::cell(int row, int col) const {
  if (row < 1 || row > rows_ || col < 1 || col > cols_) {
    throw std::out_of_range("PtyTerminal::cell: no cell at row " + std::to_string(row) +
                            ", column " + std::to_string(col));
  }
  VTermScreenCell vc{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &vc);
  Cell c;
  if (vc.chars[0] == static_cast<std::uint32_t>(-1)) {  // right half of a wide character
    c.width = 0;
  } else {
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && vc.chars[i] != 0; ++i) {
      append_utf8(c.text, vc.chars[i]);
    }
    c.width = vc.width;
  }
  c.bold = vc.attrs.bold != 0;
  c.underline = vc.attrs.underline != 0;
  c.blink = vc.attrs.blink != 0;
  c.reverse = vc.attrs.reverse != 0;
  c.fg = to_color(vc.fg, VTERM_COLOR_IS_DEFAULT_FG(&vc.fg));
  c.bg = to_color(vc.bg, VTERM_COLOR_IS_DEFAULT_BG(&vc.bg));
  return c;
}

std::string PtyTerminal::row_text(int row, Trim trim) const {
  std::string text;
  for (int col = 1; col <= cols_;) {
    const Cell c = cell(row, col);
    text += c.text.empty() ? std::string(" ") : c.text;
    col += std::max(c.width, 1);
  }
  if (trim == Trim::trailing) text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string PtyTerminal::screen_text() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) {
    if (row > 1) text += '\n';
    text += row_text(row);
  }
  return text;
}

std::pair<int, int> PtyTerminal::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row + 1, pos.col + 1};
}

bool PtyTerminal::full_screen_scrolls() {
  const int before = pushed_lines_;
  prefill("\033[?6l\033[" + std::to_string(rows_) + ";1H\n");
  return pushed_lines_ > before;
}

}  // namespace e2e
