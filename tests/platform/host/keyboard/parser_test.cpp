// The parser alone: terminal bytes to events, whatever key they stand for.
#include "platform/host/keyboard/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/host/keyboard/keyboard_test_support.h"

namespace host::keyboard {
namespace {

using Events = std::vector<std::string>;

// Turns each event into text while the callback runs, so no Event has to outlive it and the
// expected lists can be plain strings.
class Recorder final : public EventSink {
 public:
  void event(const Event& e) override { events.push_back(describe(e)); }
  Events events;
};

// Feeds the pieces in order to one new parser, each piece standing for one read. It never flushes,
// so the result holds just what the bytes themselves completed.
Events parse(const std::vector<std::string>& pieces, bool expect_report = false) {
  Parser parser;
  // Must come before the first feed, because it changes how a row 1 report is read: "1;5R" becomes
  // a cursor event instead of a key sequence.
  if (expect_report) parser.expect_cursor_report();
  Recorder recorder;
  for (const std::string& piece : pieces) {
    parser.feed(std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()),
                recorder);
  }
  // A table entry has to end on a complete sequence, or the parser still holds bytes here. EXPECT
  // is used because ASSERT macros can't be used in a function that returns a value.
  EXPECT_FALSE(parser.holding());
  return recorder.events;
}

// The name becomes part of the test's name, so it must be unique in the table and use just
// letters, digits and underscores.
struct Case {
  const char* name;
  std::string bytes;
  Events events;
};

// GoogleTest finds this by argument-dependent lookup and prints the name; otherwise it would fall
// back to dumping the object's raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

const std::vector<Case>& cases() {
  // Some literals are split, as in "\x9B" "24;1R", because a hex escape takes in every hex digit
  // that follows; unsplit, the 24 would join the escape. Entries for rejected input often end in a
  // plain x, whose "chr 78" shows that the parser has recovered: 300 digits and a tilde yield no
  // event, then x is read normally.
  static const std::vector<Case> table = {
      {"bytes", "a\r\x7F\x01", {"chr 61", "chr 0D", "chr 7F", "chr 01"}},
      {"utf8", "\xC3\xA9\xE2\x98\xBA\xF0\x9F\x98\x80", {"chr E9", "chr 263A", "chr 1F600"}},
      {"utf8_invalid",
       "\xC3x\x80x\xC0\xAF\xE0\x80\xAF\xED\xA0\x80\xF4\x90\x80\x80\xF5x",
       {"chr 78", "chr 78", "chr 78"}},
      {"escaped", "\x1Bx\x1B\r\x1B\xC3\xA9", {"esc chr 78", "esc chr 0D", "esc chr E9"}},
      {"esc_esc_key", "\x1B\x1Bx", {"chr 1B", "esc chr 78"}},
      {"csi", "\x1B[A\x1B[1;5A\x1B[2~", {"csi A", "csi 1;5 A", "csi 2 ~"}},
      {"csi_empty_params", "\x1B[;5H\x1B[1;;3u", {"csi ;5 H", "csi 1;;3 u"}},
      {"sub_params", "\x1B[97;1:3u\x1B[97:65;2u", {"csi 97;1:3 u", "csi 97:65;2 u"}},
      {"marker_inter", "\x1B[?25$x\x1B[>1;2c", {"csi ? 25 $ x", "csi > 1;2 c"}},
      {"rxvt_dollar", "\x1B[2$\x1B[7^\x1B[7@", {"csi 2 $", "csi 7 ^", "csi 7 @"}},
      {"ss3", "\x1BOP\x1BO5A\x1BO1;2Q", {"ss3 P", "ss3 5 A", "ss3 1;2 Q"}},
      {"esc_esc_csi", "\x1B\x1B[A", {"esc csi A"}},
      {"bracket", "\x1B[[A\x1B\x1B[[E", {"bracket A", "esc bracket E"}},
      {"x10_mouse", "\x1B[M\x1B\xFF\x80x", {"chr 78"}},
      {"replies",
       "\x1B[?1u\x1B[12;40R\x1B[?64;1c\x1B[?5;7R",
       {"kitty 1", "cursor 12;40", "attributes", "cursor 5;7"}},
      {"row_1_is_f3", "\x1B[1;5R", {"csi 1;5 R"}},
      {"esc_then_reply", "\x1B\x1B[?1u", {"chr 1B", "kitty 1"}},
      {"big_number", "\x1B[123456789~", {"csi 9999999 ~"}},
      {"malformed",
       "\x1B[1?A\x1BO?A\x1B[1 2A\x1B[1 !A\x1B[" + std::string(17, ';') + "Ax",
       {"chr 78"}},
      {"sub_overflow", "\x1B[" + std::string(40, ':') + "ux", {"chr 78"}},
      {"broken_off", "\x1B[1;5\r\x1B[\x1B[B\x1BO\x7F", {"chr 0D", "csi B", "chr 7F"}},
      {"overlong", "\x1B[" + std::string(300, '1') + "~x", {"chr 78"}},
      {"mode_report", "\x1B[?1036;2$y\x1B\x1B[?1039;1$y", {"mode 1036;2", "chr 1B", "mode 1039;1"}},
      // The C1 controls of 8-bit terminals, raw and UTF-8-encoded, are their ESC forms.
      {"c1_replies",
       "\x9B" "24;1R\x9B?64;1;2c\x9B?1036;2$y\xC2\x9B?1u",
       {"cursor 24;1", "attributes", "mode 1036;2", "kitty 1"}},
      {"c1_keys",
       "\x9B" "15~\x9B" "1;5A\x8FP\x9B" "A\xC2\x9B" "1;2P\xC2\x8FQ\x9B[A",
       {"csi 15 ~", "csi 1;5 A", "ss3 P", "csi A", "csi 1;2 P", "ss3 Q", "bracket A"}},
      {"c1_escaped",
       "\x1B\x9B" "A\x1B\xC2\x9B" "B\x1B\x1B\x9B" "C",
       {"esc csi A", "esc csi B", "chr 1B", "esc csi C"}},
      {"c1_breaks_off", "\x1B[1;\x9B" "B\x1BO\xC2\x8FS", {"csi B", "ss3 S"}},
      {"c1_others_dropped", "\x85\x9C\xC2\x84\x8E" "a\x1B\x8D", {"chr 61"}},
      {"utf8_not_c1", "\xC3\x9B\xC3\x8F", {"chr DB", "chr CF"}},
      // DCS, OSC, PM, APC and SOS strings end at ST (raw, UTF-8 or ESC \), BEL, CAN or SUB;
      // the string's own UTF-8 text may hold 9C as a continuation byte.
      {"c1_strings",
       "\x90" "1$r0m\x9C" "a\x9D" "0;t\xC3\x9C\xE2\x80\x9Cx\x07" "b\xC2\x90q\x1B\\c"
       "\x9Ez\x18" "d\x98\x1A" "e\xC2\x9D\xC3\x9C\xC2\x9C" "f\x9F\x1B" "g",
       {"chr 61", "chr 62", "chr 63", "chr 64", "chr 65", "chr 66", "esc chr 67"}},
      {"esc_then_string", "\x1B\x9D" "2;t\x07\x1B\xC2\x90\x9C", {"chr 1B", "chr 1B"}},
  };
  return table;
}

// Has no state of its own; it only ties the Case parameter to the tests below.
class Parse : public ::testing::TestWithParam<Case> {};

TEST_P(Parse, Whole) {
  EXPECT_EQ(parse({GetParam().bytes}), GetParam().events);
}

// The parser knows no reads: every split point, and one byte at a time, give the same events.
TEST_P(Parse, Splits) {
  const Case& c = GetParam();
  // Starting at 1 and stopping before the size keeps both pieces non-empty: three bytes are split
  // as 1+2 and 2+1, and a single byte has no split.
  for (std::size_t at = 1; at < c.bytes.size(); ++at) {
    EXPECT_EQ(parse({c.bytes.substr(0, at), c.bytes.substr(at)}), c.events) << "split at " << at;
  }
  std::vector<std::string> bytes;
  // Builds a string of one copy of b, so a NUL byte would also be kept as a piece of length 1.
  for (const char b : c.bytes) bytes.emplace_back(1, b);
  EXPECT_EQ(parse(bytes), c.events) << "byte by byte";
}

// Uses the case name as the suffix in place of an index, giving names such as
// Seq/Parse.Whole/utf8.
INSTANTIATE_TEST_SUITE_P(Seq, Parse, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Parser, FlushTakesWhatIsHeld) {
  struct Held {
    std::string bytes;
    Events events;
  };
  // Feed and flush write to the same recorder, so each list covers both. ESC [ alone flushes as an
  // escaped "[", but once a parameter follows, as in ESC [ 1, the unfinished sequence yields
  // nothing. Three ESCs give one plain ESC and one escaped ESC.
  const Held cases[] = {
      {"\x1B", {"chr 1B"}},
      {"\x1B\x1B", {"esc chr 1B"}},
      {"\x1B\x1B\x1B", {"chr 1B", "esc chr 1B"}},
      {"\x1B[", {"esc chr 5B"}},
      {"\x1BO", {"esc chr 4F"}},
      {"\x1B\x1B[", {"chr 1B", "esc chr 5B"}},
      {"\x1B[1", {}},
      {"\x1B[?", {}},
      {"\x1B[[", {}},
      {"\x1B[M\x01", {}},
      {"\xE2\x98", {}},
      {"\x9B", {}},
      {"\xC2\x8F", {}},
      {"\x1B\x9B", {"chr 1B"}},
      {"\x9B" "1;", {}},
      {"\x9D" "0;title", {}},
      {"\x90\x1B", {}},
  };
  for (const Held& c : cases) {
    Parser parser;
    Recorder recorder;
    parser.feed(std::span(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()),
                recorder);
    // Checked before the flush, so that a case can't pass merely because feed had already
    // delivered everything.
    EXPECT_TRUE(parser.holding()) << c.bytes;
    EXPECT_GT(parser.held_bytes(), 0u);
    parser.flush(recorder);
    EXPECT_EQ(recorder.events, c.events) << c.bytes.size() << " bytes";
    // Flush must leave the parser empty even when it drops the held bytes without an event.
    EXPECT_FALSE(parser.holding());
    EXPECT_EQ(parser.held_bytes(), 0u);
  }
}

// CSI 1 ; m R is a key unless a cursor report is due; the one expected answer is taken once.
TEST(Parser, CursorReportExpected) {
  // Both sequences are the same bytes, so only the used-up expectation can explain why the second
  // one differs.
  EXPECT_EQ(parse({"\x1B[1;5R\x1B[1;5R"}, true), (Events{"cursor 1;5", "csi 1;5 R"}));
}

TEST(Parser, ParametersAndSubParameters) {
  Parameters p;
  // Plays the parser's part by hand. The text gives parameter 0 the values 12, 3 and empty, leaves
  // parameter 1 empty and sets parameter 2 to 7, hence a size of 3.
  for (const char c : std::string("12:3:;;7")) {
    if (c == ';') {
      // A separator with nothing before it implies an empty first parameter, so two are begun.
      // Here digits come first, and parameter 0 exists by the time of the first ';'.
      if (p.size() == 0) p.begin_parameter();
      p.begin_parameter();
    } else if (c == ':') {
      p.begin_sub_parameter();
    } else {
      p.add_digit(c - '0');
    }
  }
  EXPECT_EQ(p.size(), 3u);
  EXPECT_EQ(p.get(0, -1), 12);
  EXPECT_EQ(p.values(0), 3u);
  EXPECT_EQ(p.sub(0, 1, -1), 3);
  EXPECT_EQ(p.sub(0, 2, -1), -1);  // given empty
  EXPECT_EQ(p.sub(0, 3, -2), -2);  // not given
  EXPECT_EQ(p.get(1, -1), -1);
  EXPECT_EQ(p.get(2, -1), 7);
  // The fallbacks -1, -2 and -3 differ to show that the caller's own default comes back, both for
  // empty values and for indexes past the end.
  EXPECT_EQ(p.get(3, -3), -3);
}

}  // namespace
}  // namespace host::keyboard
