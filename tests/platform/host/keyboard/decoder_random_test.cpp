#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/platform/host/keyboard/decoder_properties.h"

namespace host {
namespace {

// Random terminal input, weighted towards the bytes that sequences are made of, through the same
// checks as the fuzz target. Seeded, so a failure repeats.
TEST(Random, HoldsInvariants) {
  constexpr std::array<std::uint8_t, 37> sequence_bytes = {
      0x1B, 0x1B, 0x1B, '[', '[', 'O', ';',  ';',  ':',  '1',  '2', '3', '5',
      '7',  '9',  '?',  '<', '>', '~', 'u',  'A',  'D',  'E',  'H', 'P', 'R',
      'M',  'Z',  'c',  'j', '$', '^', '\r', '\n', 0x7F, 0xC3, 0xE2};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> length(0, 48);
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::uniform_int_distribution<std::size_t> pick(0, sequence_bytes.size() - 1);
  std::vector<std::uint8_t> data;
  for (int run = 0; run < 150000; ++run) {
    data.assign(1, static_cast<std::uint8_t>(any_byte(random)));  // the setting byte
    const int n = length(random);
    for (int i = 0; i < n; ++i) {
      const bool sequence_byte = any_byte(random) < 160;
      data.push_back(sequence_byte ? sequence_bytes[pick(random)]
                                   : static_cast<std::uint8_t>(any_byte(random)));
    }
    ASSERT_EQ(check_parser(std::span(data).subspan(1)), "") << "run " << run;
    ASSERT_EQ(check_decoder(data), "") << "run " << run;
  }
}

TEST(Random, ValidKeystrokes) {
  EXPECT_TRUE(is_valid_keystroke({'a', 0x1E}, false));
  EXPECT_TRUE(is_valid_keystroke({0xE0, 0}, true));  // a typed alpha
  EXPECT_TRUE(is_valid_keystroke({0xE0, 0x48}, true));
  EXPECT_FALSE(is_valid_keystroke({0xE0, 0x48}, false));
  EXPECT_FALSE(is_valid_keystroke({0xE0, 0x1E}, true));
  EXPECT_TRUE(is_valid_keystroke({0, 0x98}, true));
  EXPECT_FALSE(is_valid_keystroke({0, 0x98}, false));
  EXPECT_FALSE(is_valid_keystroke({0, 0}, false));    // the break key is never typed
  EXPECT_TRUE(is_valid_keystroke({0, 0x01}, false));  // Alt-Esc
  EXPECT_FALSE(is_valid_keystroke({0, 0x02}, true));
  EXPECT_TRUE(is_valid_keystroke({0, 0x8E}, true));  // Ctrl with the keypad's minus
  EXPECT_FALSE(is_valid_keystroke({0, 0x8E}, false));
}

}  // namespace
}  // namespace host
