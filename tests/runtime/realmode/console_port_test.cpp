// KOLVEX's own side of the console: cells in video memory and the BIOS data area's cursor word, the
// cursor shape through the BIOS, the adapter's identification and the run time's own text mode.
#include <gtest/gtest.h>

#include <optional>

#include "platform/dos/machine.h"
#include "platform/dos/video.h"
#include "runtime/console_operations.h"
#include "tests/runtime/console_fixture.h"

namespace {

using console_test::put_bytes;
using console_test::put_chars;
using console_test::run_console;
using console_test::Seen;
using console_test::small_screen;

class Bios : public ::testing::Test {
 protected:
  void TearDown() override { dos::machine() = dos::MachineDescription{}; }
};

std::uint16_t cursor_word() {
  return dos::read_bios_word(dos::bios_offset::cursor_positions);
}
std::uint16_t shape_word() {
  return dos::read_bios_word(dos::bios_offset::cursor_shape);
}

TEST_F(Bios, CellsAndCursorWord) {
  std::uint8_t character = 0;
  std::uint8_t attribute = 0;
  std::uint16_t after_piece = 0;
  std::uint16_t after_full_line = 0;
  std::uint16_t shape_while_running = 0;
  run_console(small_screen(2, 3), [&] {
    put_bytes("abc");
    const auto at = static_cast<std::size_t>(((2 - 1) * 20 + (3 - 1)) * 2);
    character = dos::memory().video[at];
    attribute = dos::memory().video[at + 1];
    after_piece = cursor_word();
    put_chars("\r" + std::string(20, 'x'));
    after_full_line = cursor_word();
    shape_while_running = shape_word();
  });
  EXPECT_EQ(character, 'a');
  EXPECT_EQ(attribute, 7);
  EXPECT_EQ(after_piece, 0x0105);      // row 2, column 6, 0-based
  EXPECT_EQ(after_full_line, 0x0214);  // the row filled: its row, past its last column
  EXPECT_EQ(shape_while_running, 0x2707);
  EXPECT_EQ(shape_word(), 0x0607);   // the shape it had
  EXPECT_EQ(cursor_word(), 0x0213);  // the console's place: row 3, column 21 held at 20
}

struct AdapterCase {
  const char* name;
  dos::DisplayAdapter adapter;
  std::optional<std::uint8_t> mode;
  int terminal_rows;
  int rows;     // R as the run time takes it
  int columns;  // W
  std::uint16_t shape;
};

const AdapterCase adapter_cases[] = {
    {"VgaRows", dos::DisplayAdapter::vga, std::nullopt, 30, 30, 80, 0x0607},
    {"EgaRows", dos::DisplayAdapter::ega, std::nullopt, 43, 43, 80, 0x0607},
    {"Cga25Rows", dos::DisplayAdapter::cga, std::nullopt, 30, 25, 80, 0x0607},
    {"Mda25Rows", dos::DisplayAdapter::mda, std::nullopt, 30, 25, 80, 0x0B0C},
    {"Hercules25Rows", dos::DisplayAdapter::hercules, std::nullopt, 25, 25, 80, 0x0B0C},
    {"FortyColumns", dos::DisplayAdapter::vga, std::uint8_t{1}, 25, 25, 40, 0x0607},
};

void PrintTo(const AdapterCase& c, std::ostream* out) {
  *out << c.name;
}

class Adapter : public Bios, public ::testing::WithParamInterface<AdapterCase> {};

// Every adapter shows the same text; each is identified, and the CGA is written in its retraces.
TEST_P(Adapter, Shows) {
  const AdapterCase& c = GetParam();
  dos::machine().adapter = c.adapter;
  dos::machine().video_mode = c.mode;
  fake::Config config;
  config.rows = c.terminal_rows;
  config.cursor_row = 2;
  int rows = 0;
  int columns = 0;
  std::uint8_t status_reads = 0;
  run_console(config, [&] {
    put_bytes("hello");
    put_chars(" world\r");
    rows = rt::console.rows;
    columns = rt::console.width;
    status_reads = dos::memory().status_phase;
  });
  EXPECT_EQ(fake::row(3), "hello world");
  EXPECT_EQ(rows, c.rows);
  EXPECT_EQ(columns, c.columns);
  EXPECT_EQ(status_reads != 0, c.adapter == dos::DisplayAdapter::cga);
  EXPECT_EQ(dos::memory().hercules_config, c.adapter == dos::DisplayAdapter::hercules ? 0xFD : 0);
  EXPECT_EQ(dos::memory().video_segment,
            c.shape == 0x0B0C ? std::uint16_t{0xB000} : std::uint16_t{0xB800});
  EXPECT_EQ(shape_word(), c.shape);
}

INSTANTIATE_TEST_SUITE_P(, Adapter, ::testing::ValuesIn(adapter_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The BIOS keeps a text mode's columns and rows in bytes: a larger terminal shows a 255 x 255 mode,
// at its top left, its last row on the shell's last row; whatever the terminal reports, the host
// takes at most 1000 x 1000.
TEST_F(Bios, LargestMode) {
  fake::Config config;
  config.columns = 65535;
  config.rows = 65535;
  config.cursor_row = 999;
  Seen seen;
  run_console(
      config, [] { put_chars(std::string(256, 'x') + "\r"); }, &seen);
  EXPECT_EQ(seen.width, 255);
  EXPECT_EQ(seen.rows, 255);
  EXPECT_EQ(fake::row(997), std::string(255, 'x'));
  EXPECT_EQ(fake::row(998), "x");
  EXPECT_EQ(fake::row(999), "");
  EXPECT_EQ(fake::row(1000), "row1000");
  EXPECT_EQ(fake::row(745), "row745");  // above the mode: never scrolled
}

// A graphics mode is not one the run time can write in: the first output sets mode 3, which clears
// the screen and starts at the top; the end sets the saved mode back, which clears it again.
TEST_F(Bios, GraphicsModeReplaced) {
  dos::machine().video_mode = 0x13;
  std::uint8_t mode_while_running = 0;
  std::string top_row;
  std::string last_row;
  fake::Config config = small_screen(4, 5);
  config.later = {fake::look([&] {
                    top_row = fake::row(1);
                    last_row = fake::row(6);
                  }),
                  fake::key('k')};
  run_console(config, [&] {
    put_chars("hi\r");
    mode_while_running = dos::get_video_mode().mode;
    rt::key_wait();
  });
  EXPECT_EQ(mode_while_running, 3);
  EXPECT_EQ(top_row, "hi");
  EXPECT_EQ(last_row, "");
  EXPECT_EQ(dos::get_video_mode().mode, 0x13);
  EXPECT_EQ(fake::row(1), "");
  EXPECT_EQ(host::screen.cursor_row(), 0);
  EXPECT_EQ(host::screen.cursor_column(), 0);
  EXPECT_TRUE(host::screen.cursor_visible());
}

TEST_F(Bios, GraphicsModeKept) {
  dos::machine().video_mode = 0x13;
  fake::Config config = small_screen(4, 5);
  config.stdout_kind = host::HandleKind::file;
  std::uint8_t mode_while_running = 0;
  const fake::Result result = run_console(config, [&] {
    put_chars("hi\r");
    mode_while_running = dos::get_video_mode().mode;
  });
  EXPECT_EQ(result.stdout_bytes, "hi\r\n");
  EXPECT_EQ(mode_while_running, 0x13);
  EXPECT_EQ(fake::row(4), "row4");
}

}  // namespace
