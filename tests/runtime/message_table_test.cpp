#include "runtime/message_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Entry {
  std::uint16_t id = 0;
  std::string text;
};

// Walks the stored form independently of message_text.
std::vector<Entry> parse_stored_table() {
  const auto table = rt::message_table();
  std::vector<Entry> entries;
  std::size_t at = 8;
  while (at + 1 < table.size()) {
    const auto id = static_cast<std::uint16_t>(table[at] | table[at + 1] << 8);
    at += 2;
    if (id == 0xFFFF) break;
    Entry entry{id, {}};
    while (at < table.size() && table[at] != 0) entry.text += static_cast<char>(table[at++]);
    ++at;
    entries.push_back(entry);
  }
  EXPECT_EQ(at, table.size()) << "bytes after the end marker";
  return entries;
}

// The stored form: the marker, the entries (each found by message_text), the end marker.
TEST(MessageTable, MarkerEntriesAndEnd) {
  const auto table = rt::message_table();
  ASSERT_GE(table.size(), 10u);
  EXPECT_EQ(std::string(table.begin(), table.begin() + 8), "<<FMSG>>");
  EXPECT_EQ(table[table.size() - 2], 0xFF);
  EXPECT_EQ(table[table.size() - 1], 0xFF);
  const std::vector<Entry> entries = parse_stored_table();
  EXPECT_EQ(entries.size(), 74u);
  for (const Entry& e : entries) {
    // DOS function 06h reads a key instead of writing when given 255.
    EXPECT_EQ(e.text.find('\xFF'), std::string::npos) << std::hex << e.id;
    const auto found = rt::message_text(e.id);
    ASSERT_TRUE(found) << std::hex << e.id;
    EXPECT_EQ(*found, e.text) << std::hex << e.id;
  }
}

TEST(MessageTable, TextsByteForByte) {
  struct Case {
    std::uint16_t id;
    const char* text;
  };
  const Case cases[] = {
      {0x1002, "Syntax error"},
      {0x100B, "Division by zero"},
      {0x1013, "No RESUME"},
      {0x1044, "Device unavailable"},
      {0x1045, "Communication-buffer overflow"},
      {0x104B, "Path/File access error"},
      {0x10FF, "Unprintable error"},
      {0x8001, "Bytes free\r"},
      {0x8006, "Random-number seed (-32768 to 32767)"},
      {0x8007, "Hit any key to return to system"},
      {0x8008, " in "},
      {0x800B, "module "},
      {0x800C, " at address "},
      {0x9007, "Out of stack space"},
      {0x9400, "No line number in "},
      {0x9800, "Requires DOS 2.10 or later"},
      {0x9801, "Error during run-time initialization"},
      {0x9802, "Out of memory"},
      {0x9A03, "R6003\r\n- integer divide by 0\r\n"},
      {0x9A09, "R6009\r\n- not enough space for environment\r\n"},
      {0x9A0E, "R6014\r\n- control-BREAK encountered\r\n"},
      {0x9AFF, "\r\nrun-time error "},
  };
  for (const Case& c : cases) {
    const auto found = rt::message_text(c.id);
    ASSERT_TRUE(found) << std::hex << c.id;
    EXPECT_EQ(*found, c.text) << std::hex << c.id;
  }
}

// Identifiers without an entry find nothing.
TEST(MessageTable, UnknownIdsFindNothing) {
  for (std::uint16_t id : {0x0000, 0x0001, 0x100B & 0x00FF, 0x1001, 0x1015, 0x10FE, 0x9A01,
                           0x9A10, 0xFFFF}) {
    EXPECT_FALSE(rt::message_text(static_cast<std::uint16_t>(id))) << std::hex << id;
  }
}

}  // namespace
