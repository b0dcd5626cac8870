#include "runtime/number_display.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

namespace {

std::string text(const rt::String& s) {
  return std::string(s.bytes().begin(), s.bytes().end());
}

struct Case {
  float value;
  const char* form;
};

TEST(FormatSingle, DisplayForms) {
  const Case cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {1.0f, " 1"},
      {-2.5f, "-2.5"},
      {0.1f, " .1"},
      {0.01f, " .01"},
      {0.001f, " .001"},
      {-0.001f, "-.001"},
      {0.0000001f, " .0000001"},
      {0.0000123f, " .0000123"},
      {0.00000015f, " 1.5E-07"},
      {0.00000001f, " 1E-08"},
      {0.0009765625f, " 9.765625E-04"},
      {0.01234567f, " 1.234567E-02"},
      {0.09999999f, " 9.999999E-02"},
      {0.5109863f, " .5109863"},
      {2.0f / 3.0f, " .6666667"},
      {5.109863f, " 5.109863"},
      {123.4567f, " 123.4567"},
      {999999.95f, " 999999.9"},
      {1000000.0f, " 1000000"},
      {1234567.0f, " 1234567"},
      {1234567.5f, " 1234568"},
      {9999999.0f, " 9999999"},
      {10000000.0f, " 1E+07"},
      {12345665.0f, " 1.234567E+07"},  // rounded twice: 16 digits, then 7, half up
      {12345678.0f, " 1.234568E+07"},
      {16777216.0f, " 1.677722E+07"},
      {-10000000000.0f, "-1E+10"},
      {3.4e38f, " 3.4E+38"},
      {-86399.90625f, "-86399.91"},
      {-2.893522e-03f, "-2.893522E-03"},
      {std::bit_cast<float>(0x00000001u), " 1.401298E-45"},
      {9999999.5f, " 1E+07"},  // all seven nines carry into one digit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(rt::format_single(c.value)), c.form) << "value " << c.value;
  }
}

// Never handed over by the arithmetic, yet defined: the sign place from the sign bit, then INF or
// NAN, whatever the payload.
TEST(FormatSingle, InfinitiesAndNans) {
  const struct {
    std::uint32_t bits;
    const char* form;
  } cases[] = {
      {0x7F800000u, " INF"}, {0xFF800000u, "-INF"},
      {0x7FC00000u, " NAN"}, {0xFFC00000u, "-NAN"},  // the x87's default NaN is negative
      {0x7F800001u, " NAN"}, {0xFFFFFFFFu, "-NAN"},  // signalling, and every payload bit set
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text(rt::format_single(std::bit_cast<float>(c.bits))), c.form) << std::hex << c.bits;
  }
}

}  // namespace
