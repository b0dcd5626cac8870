// The keyboard reader over a pipe: what the reads and the lone-Esc wait make of the bytes. Each
// write waits until the reader has taken the one before, so the reads are the writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/host/keyboard/keyboard_test_support.h"
#include "platform/host/posix/keyboard_reader.h"

namespace host::posix {
namespace {

using Keys = std::vector<Keystroke>;
using namespace std::chrono_literals;

constexpr Keystroke esc{27, 0x01};
constexpr Keystroke alt_esc{0, 0x01};
constexpr Keystroke enter{13, 0x1C};

// The input is a pipe, or a terminal (a pty, left in canonical mode) typed on its other side.
enum class Input { pipe, terminal };

class Reader : public ::testing::Test {
 protected:
  explicit Reader(Input input = Input::pipe) {
    if (input == Input::pipe) {
      EXPECT_EQ(::pipe(fds_), 0);
    } else {
      fds_[1] = ::posix_openpt(O_RDWR | O_NOCTTY);
      EXPECT_GE(fds_[1], 0);
      EXPECT_EQ(::grantpt(fds_[1]), 0);
      EXPECT_EQ(::unlockpt(fds_[1]), 0);
      fds_[0] = ::open(::ptsname(fds_[1]), O_RDWR | O_NOCTTY);
      EXPECT_GE(fds_[0], 0);
    }
    thread_ = std::thread([this] { read_keys(fds_[0], decoder_, ring_, discards_, answers_); });
  }
  ~Reader() override {
    close_input();
    thread_.join();
    ::close(fds_[0]);
  }

  // Writes `bytes` as one read and waits until the reader has delivered `keys_after` keys in all.
  void type(const std::string& bytes, std::size_t keys_after) {
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (taken_.size() < keys_after && std::chrono::steady_clock::now() < deadline) {
      while (const auto key = ring_.pop()) taken_.push_back(*key);
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(taken_.size(), keys_after);
  }
  // Ends the input; the reader flushes what it holds and returns.
  Keys finish() {
    close_input();
    thread_.join();
    while (const auto key = ring_.pop()) taken_.push_back(*key);
    thread_ = std::thread([] {});
    return taken_;
  }

  // Later reads find no input at once ("try again") instead of waiting for it.
  void make_input_non_blocking() { ASSERT_EQ(::fcntl(fds_[0], F_SETFL, O_NONBLOCK), 0); }

  std::atomic<unsigned> answers_{0};

 private:
  void close_input() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }

  int fds_[2] = {-1, -1};
  keyboard::Decoder decoder_;
  KeyRing ring_;
  std::atomic<unsigned> discards_{0};
  Keys taken_;
  std::thread thread_;
};

// Enter as CR, then Ctrl-J (or tmux's keypad Enter) as LF in a read of its own: two keys.
TEST_F(Reader, LfInItsOwnReadIsAKey) {
  type("\r", 1);
  type("\n", 2);
  type("\r\n", 3);
  EXPECT_EQ(finish(), (Keys{enter, enter, enter}));
}

// A lone ESC is Esc once the wait runs out; two presses apart are two Escs, ESC ESC at once
// Alt-Esc.
TEST_F(Reader, EscEscByTiming) {
  type("\x1B", 1);
  type("\x1B", 2);
  type("\x1B\x1B", 3);
  EXPECT_EQ(finish(), (Keys{esc, esc, alt_esc}));
}

// A raw ESC among kitty protocol keys waits like any other: it is Esc, and the next key is itself.
TEST_F(Reader, RawEscAmongKittyKeys) {
  type("\x1B[97;5u", 1);
  type("\x1B", 2);
  type("\x1B[98;5u", 3);
  EXPECT_EQ(finish(), (Keys{{1, 0x1E}, esc, {2, 0x30}}));
}

// On a non-blocking input a read that finds nothing waits for the next bytes; the reader goes on.
TEST_F(Reader, TryAgainWaitsForInput) {
  type("a", 1);
  make_input_non_blocking();
  std::this_thread::sleep_for(20ms);
  type("b", 2);
  EXPECT_EQ(finish(), (Keys{{'a', 0x1E}, {'b', 0x30}}));
}

// The terminal's answers to the device-attributes query are counted, in order with the keys, and
// are no keys themselves.
TEST_F(Reader, AnswersCounted) {
  type("\x1B[?62;22c", 0);
  type("a\x1B[?1;2c", 1);
  EXPECT_EQ(answers_.load(), 2u);
  EXPECT_EQ(finish(), (Keys{{'a', 0x1E}}));
}

class TerminalReader : public Reader {
 protected:
  TerminalReader() : Reader(Input::terminal) {}
};

// A terminal in canonical mode (given back while the program stops) reads Ctrl-D as the end of the
// input: the reader goes on. Only a terminal that is gone (here: hung up) ends it.
TEST_F(TerminalReader, CtrlDIsNoEnd) {
  type("\x04", 0);
  type("a\n", 2);
  EXPECT_EQ(finish(), (Keys{{'a', 0x1E}, enter}));
}

// The host's cursor queries, counted before they are sent: the reader hands over each one's report
// in order, the keys typed around it delivered, however early the report comes (here before the
// wake that follows the query); with no report in time, nothing.
namespace query {
int wake_fds[2] = {-1, -1};
std::atomic<unsigned> sent{0};
std::atomic<int> woken_count{0};
std::atomic<int> settled{0};
unsigned number = 0;
std::optional<std::pair<int, int>> position;

void woken() {
  char bytes[8];
  while (::read(wake_fds[0], bytes, sizeof bytes) > 0) {
  }
  woken_count.fetch_add(1);
}
void answered(unsigned asked, std::optional<std::pair<int, int>> answer) {
  number = asked;
  position = answer;
  settled.fetch_add(1);
}
}  // namespace query

TEST(ReaderQuery, TakesTheCursorReportOrGivesUp) {
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  ASSERT_EQ(::pipe2(query::wake_fds, O_NONBLOCK), 0);
  keyboard::Decoder decoder;
  KeyRing ring;
  std::atomic<unsigned> discards{0};
  std::atomic<unsigned> answers{0};
  std::thread reader([&] {
    read_keys(input[0], decoder, ring, discards, answers,
              ReaderWake{query::wake_fds[0], query::woken, query::answered, &query::sent, 300});
  });
  const auto wait_for = [](const std::atomic<int>& counter, int count) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (counter.load() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    return counter.load() == count;
  };
  const auto write_all = [](int fd, const std::string& bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  };

  query::sent.store(1);
  write_all(input[1], "a\x1B[1;7Rb");  // row 1: a report only when one is expected
  ASSERT_TRUE(wait_for(query::settled, 1));
  EXPECT_EQ(query::number, 1u);
  EXPECT_EQ(query::position, (std::pair{1, 7}));
  write_all(query::wake_fds[1], "w");
  ASSERT_TRUE(wait_for(query::woken_count, 1));

  query::sent.store(2);
  write_all(query::wake_fds[1], "w");
  ASSERT_TRUE(wait_for(query::settled, 2));
  EXPECT_EQ(query::number, 2u);
  EXPECT_EQ(query::position, std::nullopt);

  query::sent.store(4);  // two at once, answered in one read: the later answer is both's
  write_all(input[1], "\x1B[3;1R\x1B[4;2R");
  ASSERT_TRUE(wait_for(query::settled, 3));
  EXPECT_EQ(query::number, 4u);
  EXPECT_EQ(query::position, (std::pair{4, 2}));

  ::close(input[1]);
  reader.join();
  std::vector<Keystroke> keys;
  while (const auto key = ring.pop()) keys.push_back(*key);
  EXPECT_EQ(keys, (Keys{{'a', 0x1E}, {'b', 0x30}}));
  for (const int fd : {input[0], query::wake_fds[0], query::wake_fds[1]}) ::close(fd);
}

}  // namespace
}  // namespace host::posix
