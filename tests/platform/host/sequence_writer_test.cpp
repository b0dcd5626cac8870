// The encoder of the terminal sequences: each sequence byte for byte, and a buffer too small for
// what is written is never written past.
#include "platform/host/sequence_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using host::SequenceWriter;

struct Case {
  const char* name;
  std::function<void(SequenceWriter&)> write;
  std::string bytes;
};

TEST(SequenceWriter, WritesEachSequence) {
  const Case cases[] = {
      {"home", [](SequenceWriter& w) { w.cursor_position(0, 0); }, "\x1b[1;1H"},
      {"far_cell", [](SequenceWriter& w) { w.cursor_position(254, 1023); }, "\x1b[255;1024H"},
      {"scroll_region", [](SequenceWriter& w) { w.scroll_region(0, 23); }, "\x1b[1;24r"},
      {"default_attribute", [](SequenceWriter& w) { w.attribute(0x07); }, "\x1b[0m"},
      {"black_on_black", [](SequenceWriter& w) { w.attribute(0x00); }, "\x1b[0;30;40m"},
      {"bright_white_on_blue", [](SequenceWriter& w) { w.attribute(0x1F); }, "\x1b[0;97;44m"},
      {"blinking_red_on_cyan", [](SequenceWriter& w) { w.attribute(0xB4); }, "\x1b[0;31;46;5m"},
      {"brown_on_magenta", [](SequenceWriter& w) { w.attribute(0x56); }, "\x1b[0;33;45m"},
      {"chained",
       [](SequenceWriter& w) {
         w.text(host::sequence::cancel).cursor_position(2, 3).text(host::sequence::show_cursor);
       },
       "\x18\x1b[3;4H\x1b[?25h"},
  };
  for (const Case& c : cases) {
    char buffer[32];
    SequenceWriter writer(buffer);
    c.write(writer);
    EXPECT_EQ(std::string(writer.view()), c.bytes) << c.name;
    EXPECT_FALSE(writer.overflowed()) << c.name;
  }
}

TEST(SequenceWriter, StopsAtBufferEnd) {
  char buffer[8] = {};
  buffer[7] = 'x';
  SequenceWriter writer({buffer, 7});
  writer.cursor_position(99, 99).text(host::sequence::show_cursor);
  EXPECT_TRUE(writer.overflowed());
  EXPECT_EQ(std::string(writer.view()), "\x1b[100;1");
  EXPECT_EQ(buffer[7], 'x');
}

}  // namespace
