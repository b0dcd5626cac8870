// The classification of keystrokes over the rule boundaries and the scan-code ranges, and the
// type-ahead buffer's size.
#include <gtest/gtest.h>

#include "platform/host/key_ring.h"
#include "runtime/keyboard.h"

namespace {

using rt::KeyKind;

// Every scan code with character 0: the recognised ranges, the three high characters, the break key
// and the ignored rest.
TEST(Classify, EveryScanCharZero) {
  const std::pair<int, int> recognised[] = {{0x03, 0x03}, {0x0F, 0x19}, {0x1E, 0x26},
                                            {0x2C, 0x32}, {0x3B, 0x44}, {0x47, 0x49},
                                            {0x4B, 0x4B}, {0x4D, 0x4D}, {0x4F, 0x8C}};
  for (int s = 0; s < 256; ++s) {
    bool in_range = false;
    for (const auto& [low, high] : recognised) in_range = in_range || (s >= low && s <= high);
    const auto scan = static_cast<std::uint8_t>(s);
    for (const bool enhanced : {false, true}) {
      const rt::ClassifiedKey k = rt::classify_keystroke({0, scan}, enhanced);
      if (s == 0) {
        EXPECT_EQ(k.kind, KeyKind::break_key);
      } else if (in_range) {
        EXPECT_EQ(k.kind, KeyKind::no_character) << s;
        EXPECT_EQ(k.code, scan);
      } else if (s >= 0xFD) {
        EXPECT_EQ(k.kind, KeyKind::character) << s;
        EXPECT_EQ(k.code, s == 0xFD ? 0x80 : s);
      } else {
        EXPECT_EQ(k.kind, KeyKind::ignored) << s;
      }
    }
  }
}

TEST(Classify, RuleBoundaries) {
  struct Case {
    std::uint8_t character;
    std::uint8_t scan;
    bool enhanced;
    KeyKind kind;
    std::uint8_t code;
  };
  const Case cases[] = {
      {0xE0, 0x48, true, KeyKind::no_character, 0x48},  // separate Up
      {0xF0, 0x50, true, KeyKind::no_character, 0x50},
      {0xE0, 0x00, true, KeyKind::ignored, 0},  // not the break key
      {0xF0, 0x00, true, KeyKind::ignored, 0},
      {0xE0, 0x1C, true, KeyKind::ignored, 0},
      {0xE0, 0xFF, true, KeyKind::character, 0xFF},
      {0xE0, 0xFD, true, KeyKind::character, 0x80},
      {0xE0, 0x48, false, KeyKind::character, 0xE0},
      {0xF0, 0x00, false, KeyKind::character, 0xF0},
      {0xFD, 0x00, false, KeyKind::ignored, 0},
      {0xFD, 0x48, true, KeyKind::ignored, 0},
      {0xFC, 0x00, true, KeyKind::character, 0xFC},
      {0xFE, 0x00, true, KeyKind::character, 0xFE},
      {0x0D, 0xE0, true, KeyKind::character, 0x0D},  // keypad Enter
      {0x2F, 0xE0, true, KeyKind::character, 0x2F},  // keypad slash
      {0x1B, 0x1A, false, KeyKind::character, 0x1B},  // Ctrl-[
      {0x01, 0x00, false, KeyKind::character, 0x01},
  };
  for (const Case& c : cases) {
    const rt::ClassifiedKey k = rt::classify_keystroke({c.character, c.scan}, c.enhanced);
    EXPECT_EQ(k.kind, c.kind) << int(c.character) << "/" << int(c.scan) << "/" << c.enhanced;
    EXPECT_EQ(k.code, c.code) << int(c.character) << "/" << int(c.scan) << "/" << c.enhanced;
  }
}

// The type-ahead buffer holds fifteen keys in order and drops the sixteenth.
TEST(KeyRing, KeepsFifteen) {
  host::KeyRing ring;
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(ring.push({static_cast<std::uint8_t>('a' + i), 0}));
  EXPECT_FALSE(ring.push({'z', 0}));
  for (int i = 0; i < 15; ++i) EXPECT_EQ(ring.pop()->character, 'a' + i);
  EXPECT_FALSE(ring.pop());
}

// Round the ring several times: peek leaves the key, clear drops what is held and nothing after.
TEST(KeyRing, WrapsAndClears) {
  host::KeyRing ring;
  for (std::uint8_t i = 0; i < 40; ++i) {
    ASSERT_TRUE(ring.push({i, 1}));
    ASSERT_TRUE(ring.push({static_cast<std::uint8_t>(i + 100), 2}));
    EXPECT_EQ(ring.peek()->character, i);
    EXPECT_EQ(ring.pop()->character, i);
    EXPECT_EQ(ring.pop()->scan, 2);
    EXPECT_TRUE(ring.empty());
  }
  for (std::uint8_t i = 0; i < 7; ++i) ring.push({i, 0});
  ring.clear();
  EXPECT_TRUE(ring.empty());
  EXPECT_FALSE(ring.peek());
  ring.push({'k', 0});
  EXPECT_EQ(ring.pop()->character, 'k');
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(ring.push({'x', 0}));
  EXPECT_FALSE(ring.push({'y', 0}));
}

}  // namespace
