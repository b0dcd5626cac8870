// The terminals' tables and the rules over them: which key an event stands for.
#include "platform/host/keyboard/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/host/keyboard/keyboard_test_support.h"

namespace host::keyboard {
namespace {

// The keys of the events of `bytes` ("none" for an event that is no key).
std::vector<std::string> keys(const std::string& bytes) {
  // Translates each event as it arrives. An event that is no key still adds an entry, so the list
  // keeps the order and number of events.
  class Collector final : public EventSink {
   public:
    void event(const Event& e) override {
      const auto key = terminal_key(e);
      keys.push_back(key ? describe(*key) : "none");
    }
    std::vector<std::string> keys;
  };
  Parser parser;
  Collector collector;
  parser.feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
              collector);
  // Delivers what is still held at the end: the "bytes" case ends in a lone ESC, which becomes
  // "esc" only through this flush.
  parser.flush(collector);
  return collector.keys;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<std::string> keys;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// In the xterm forms the modifier parameter is one more than a bit mask of shift 1, alt 2 and ctrl
// 4, with 8 also read as alt: 5 is ctrl, 8 is all three and 9 is alt. A number after its colon is
// the action, 2 for repeat and 3 for release. The NUL in "bytes" is appended as a counted string
// because a literal converted to std::string ends at its first NUL.
const Case cases[] = {
    {"bytes",
     std::string("a\x01\x08\t\n\r\x1C\x1F\x7F") + std::string(1, '\0') + "\x1B",
     {"a", "ctrl+a", "backspace", "tab", "enter", "enter", "ctrl+\\", "ctrl+_", "backspace",
      "ctrl+2", "esc"}},
    {"cp437", "\xC3\xA9\xE2\x98\xBA\xE2\x82\xAC", {"chr 82", "chr 01", "none"}},
    {"alt_prefix", "\x1Bx\x1B\x1B[A\x1B\r", {"alt+x", "alt+up", "alt+enter"}},
    {"xterm_mods",
     "\x1B[1;2A\x1B[1;3B\x1B[1;5C\x1B[1;8D\x1B[1;9H\x1B[5;5~\x1B[1;6P",
     {"shift+up", "alt+down", "ctrl+right", "ctrl+alt+shift+left", "alt+home", "ctrl+pgup",
      "ctrl+shift+f1"}},
    {"xterm_ss3",
     "\x1BOA\x1BOH\x1BOP\x1BOM\x1BOj\x1BOy\x1BOX\x1BO5x\x1BO1;2P",
     {"up", "home", "f1", "kp enter", "kp *", "kp 9", "kp =", "ctrl+kp 8", "shift+f1"}},
    {"back_tab", "\x1B[Z\x1B[1;5Z\x1B\t", {"shift+tab", "ctrl+shift+tab", "shift+tab"}},
    {"linux_console",
     "\x1B[[A\x1B[[E\x1B[G\x1B[1~\x1B[4~",
     {"f1", "f5", "kp begin", "home", "end"}},
    {"rxvt",
     "\x1B[7~\x1B[8~\x1B[11~\x1B[25~\x1B[34~\x1B[2$\x1B[7^\x1B[23@\x1B[a\x1BOd",
     {"home", "end", "f1", "shift+f3", "shift+f10", "shift+ins", "ctrl+home", "ctrl+shift+f11",
      "shift+up", "ctrl+left"}},
    {"kitty",
     "\x1B[27u\x1B[27;3u\x1B[97;5u\x1B[57407;5u\x1B[57427~\x1B[57414u\x1B[57361;5u\x1B[233;3u",
     {"esc", "alt+esc", "ctrl+a", "ctrl+kp 8", "kp begin", "kp enter", "ctrl+prtsc", "alt+chr 82"}},
    {"kitty_events",
     "\x1B[97;1:3u\x1B[97;1:2u\x1B[97;5:1u\x1B[2;1:3~\x1B[1;1:2A",
     {"a release", "a repeat", "ctrl+a", "ins release", "up repeat"}},
    {"modify_other", "\x1B[27;5;97~\x1B[27;5;13~", {"ctrl+a", "ctrl+enter"}},
    {"not_keys",
     "\x1B[99~\x1B[200~\x1B[57376u\x1B[1u\x1B[<0;1;1M\x1B[I\x1B[?1;2$y\x1BOz\x1B[[Z\x1B[1 q",
     {"none", "none", "none", "none", "none", "none", "none", "none", "none", "none"}},
};

class Table : public ::testing::TestWithParam<Case> {};

TEST_P(Table, Keys) {
  EXPECT_EQ(keys(GetParam().bytes), GetParam().keys);
}

// Names each test after its case, for example Terminals/Table.Keys/rxvt, so one terminal's row can
// be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Terminals, Table, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sequence means one key: where two tables list it they agree, and no table lists it twice.
TEST(TerminalTables, OneMeaningEach) {
  // Holds the entries of the tables already finished, while own holds those of the current one.
  // Keeping them apart allows a sequence to recur across tables but not within one.
  std::vector<TerminalKey> seen;
  for (const std::span<const TerminalKey> table : terminal_tables()) {
    std::vector<TerminalKey> own;
    for (const TerminalKey& k : table) {
      // Runs before k is added to own, since k would otherwise match itself.
      for (const TerminalKey& o : own) {
        EXPECT_FALSE(o.form == k.form && o.final_byte == k.final_byte && o.number == k.number)
            << "listed twice: " << k.final_byte << " " << k.number;
      }
      own.push_back(k);
      for (const TerminalKey& s : seen) {
        // Form, final byte and number together identify a sequence; entries that differ in one of
        // them have nothing to agree on.
        if (s.form != k.form || s.final_byte != k.final_byte || s.number != k.number) continue;
        EXPECT_TRUE(s.key == k.key && s.character == k.character && s.mods == k.mods &&
                    s.keypad == k.keypad)
            << "two meanings: " << k.final_byte << " " << k.number;
      }
    }
    // Added only after the whole table has been walked, so a repeat inside one table is reported
    // as listed twice and not also as two meanings.
    seen.insert(seen.end(), own.begin(), own.end());
  }
}

}  // namespace
}  // namespace host::keyboard
