// The classification of keystrokes at the edges of the scan-code ranges and the rules, and the
// type-ahead buffer's size.
#include <gtest/gtest.h>

#include "platform/host/key_ring.h"
#include "runtime/keyboard.h"

namespace {

using rt::KeyKind;

// Character 0 with each edge of the recognised scan-code ranges, the codes on either side of
// them, the three high characters and the break key; the same with or without the enhanced
// keyboard.
TEST(Classify, ScanCodeEdgesCharZero) {
  struct Case {
    std::uint8_t scan;
    KeyKind kind;
    std::uint8_t code;
  };
  constexpr KeyKind none = KeyKind::no_character;
  constexpr KeyKind ignored = KeyKind::ignored;
  const Case cases[] = {
      {0x00, KeyKind::break_key, 0},
      {0x01, ignored, 0},
      {0x02, ignored, 0},
      {0x03, none, 0x03},
      {0x04, ignored, 0},
      {0x0E, ignored, 0},
      {0x0F, none, 0x0F},
      {0x19, none, 0x19},
      {0x1A, ignored, 0},
      {0x1D, ignored, 0},
      {0x1E, none, 0x1E},
      {0x26, none, 0x26},
      {0x27, ignored, 0},
      {0x2B, ignored, 0},
      {0x2C, none, 0x2C},
      {0x32, none, 0x32},
      {0x33, ignored, 0},
      {0x3A, ignored, 0},
      {0x3B, none, 0x3B},
      {0x44, none, 0x44},
      {0x45, ignored, 0},
      {0x46, ignored, 0},
      {0x47, none, 0x47},
      {0x49, none, 0x49},
      {0x4A, ignored, 0},
      {0x4B, none, 0x4B},
      {0x4C, ignored, 0},
      {0x4D, none, 0x4D},
      {0x4E, ignored, 0},
      {0x4F, none, 0x4F},
      {0x8C, none, 0x8C},
      {0x8D, ignored, 0},
      {0xFC, ignored, 0},
      {0xFD, KeyKind::character, 0x80},
      {0xFE, KeyKind::character, 0xFE},
      {0xFF, KeyKind::character, 0xFF},
  };
  for (const Case& c : cases) {
    for (const bool enhanced : {false, true}) {
      const rt::ClassifiedKey k = rt::classify_keystroke({0, c.scan}, enhanced);
      EXPECT_EQ(k.kind, c.kind) << std::hex << int(c.scan) << "/" << enhanced;
      EXPECT_EQ(k.code, c.code) << std::hex << int(c.scan) << "/" << enhanced;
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
      {0x0D, 0xE0, true, KeyKind::character, 0x0D},   // keypad Enter
      {0x2F, 0xE0, true, KeyKind::character, 0x2F},   // keypad slash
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
