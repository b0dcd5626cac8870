#include "platform/host/cp437.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace host {
namespace {

// Every byte but NUL, whose glyph is the blank: the control codes' glyphs too.
TEST(Cp437, RoundTripsTheGlyphs) {
  for (int byte = 0x01; byte <= 0xFF; ++byte) {
    const char32_t glyph = cp437_to_unicode(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(unicode_to_cp437(glyph), byte)
        << std::hex << byte << " shown as U+" << static_cast<std::uint32_t>(glyph);
  }
}

TEST(Cp437, ControlCodeGlyphs) {
  constexpr std::array<char32_t, 32> glyphs = {
      0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
      0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
      0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
  for (int byte = 0; byte < 32; ++byte) {
    EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(byte)), glyphs[byte]) << byte;
  }
  EXPECT_EQ(cp437_to_unicode(0x7F), U'\u2302');
}

TEST(Cp437, TypedCharacters) {
  struct Case {
    char32_t code_point;
    std::optional<std::uint8_t> byte;
  };
  const Case cases[] = {
      {U'é', 0x82},      {U'½', 0xAB},      {U'█', 0xDB},      {U'α', 0xE0}, {U'\u00A0', 0xFF},
      {U'β', 0xE1},      {U'μ', 0xE6},      {U'\u2126', 0xEA}, {U'☺', 0x01}, {U'€', {}},
      {U'\u0085', {}},   {U'\x1B', {}},     {U'\0', {}},       {U'😀', {}},   {U'\u2190', 0x1B},
      {U'\u25BC', 0x1F}, {U'\u2302', 0x7F},
  };
  for (const Case& c : cases)
    EXPECT_EQ(unicode_to_cp437(c.code_point), c.byte) << static_cast<std::uint32_t>(c.code_point);
}

TEST(Cp437, AppendUtf8) {
  struct Case {
    char32_t code_point;
    std::string utf8;
  };
  const Case cases[] = {
      {U'A', "A"},
      {U'\u00E9', "\xC3\xA9"},
      {U'\u07FF', "\xDF\xBF"},
      {U'\u2591', "\xE2\x96\x91"},
      {U'\uFFFF', "\xEF\xBF\xBF"},
      {U'\U0001F600', "\xF0\x9F\x98\x80"},
      {0xD800, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    std::string text = "x";
    append_utf8(text, c.code_point);
    EXPECT_EQ(text, "x" + c.utf8) << static_cast<std::uint32_t>(c.code_point);
  }
}

}  // namespace
}  // namespace host
