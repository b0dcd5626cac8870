#include <gtest/gtest.h>

#include <string>

#include "platform/dos/machine.h"
#include "runtime/console.h"
#include "runtime/console_operations.h"
#include "tests/expected_texts.h"
#include "tests/fake_host/fake_host.h"

namespace {

using expected_texts::report_label;
using rt::LineMode;

TEST(Strings, EqualityAndCharacterStrings) {
  EXPECT_TRUE(rt::string_equal(rt::String(""), rt::empty_string));
  EXPECT_TRUE(rt::string_equal(rt::char_string(27), rt::String{27}));
  EXPECT_FALSE(rt::string_equal(rt::String{0, 0x48}, rt::String{0}));
  EXPECT_FALSE(rt::string_equal(rt::String("ab"), rt::String("ac")));
  EXPECT_EQ(rt::char_string(255).size(), 1u);
  EXPECT_EQ(rt::char_string(0)[0], 0);
}

// The print layout over a redirected standard output, where the column is exact and unbounded.
class PrintLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Config config;
    config.stdout_kind = host::HandleKind::file;
    fake::reset(config);
    dos::power_on();
    rt::console = rt::ConsoleState{};
    rt::console_init();
    rt::detect_redirection();
  }
  std::string output() {
    // Output is captured on the fake host's exit.
    return fake::run([] { rt::program_end(); }).stdout_bytes;
  }
};

// A number is printed with its sign place and a trailing blank.
TEST_F(PrintLayout, NumberSignAndBlank) {
  rt::print_text(rt::String(report_label), LineMode::keep_open);
  rt::print_number(1234567.0f, LineMode::keep_open);
  rt::print_number(12.25f, LineMode::keep_open);
  rt::print_number(-2.0f, LineMode::end_line);
  EXPECT_EQ(output(), report_label + " 1234567  12.25 -2 \r\n");
}

// The fit rule: an item that does not fit in the rest of the line starts on a new line.
TEST_F(PrintLayout, UnfitItemStartsNewLine) {
  rt::print_text(rt::String(std::string(72, 'x')), LineMode::keep_open);
  rt::print_number(1234567.0f, LineMode::keep_open);  // 9 characters, 8 columns left
  rt::print_text(rt::String(std::string(71, 'y')), LineMode::keep_open);  // exactly fills the rest
  rt::print_text(rt::empty_string, LineMode::end_line);
  rt::print_text(rt::empty_string, LineMode::end_line);
  EXPECT_EQ(
      output(),
      std::string().append(72, 'x').append("\r\n 1234567 ").append(71, 'y').append("\r\n\r\n"));
}

// A text longer than the line, at the line's start, is not preceded by a line end.
TEST_F(PrintLayout, LongTextNoLineEndBefore) {
  rt::print_text(rt::String(std::string(100, 'z')), LineMode::end_line);
  EXPECT_EQ(output(), std::string().append(100, 'z').append("\r\n"));
}

}  // namespace
