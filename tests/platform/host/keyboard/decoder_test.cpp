// The decoder as its callers see it: transcripts of terminal bytes, read by read, to PC
// keystrokes and the terminal's replies.
#include "platform/host/keyboard/decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/platform/host/keyboard/keyboard_test_support.h"
#include "platform/host/cp437.h"

namespace host::keyboard {
namespace {

using Keys = std::vector<Keystroke>;

constexpr Keystroke ext(std::uint8_t scan) {
  return {0, scan};
}  // key without character
constexpr Keystroke grey(std::uint8_t scan) {
  return {0xE0, scan};
}  // 101-key cursor key
constexpr Keystroke esc{27, 0x01};
constexpr Keystroke alt_esc{0, 0x01};
constexpr Keystroke enter{13, 0x1C};
constexpr Keystroke key_a{'a', 0x1E};
constexpr Keystroke key_x{'x', 0x2D};

// Keys decoded from `bytes` fed in the given pieces; the decoder must hold nothing at the end.
Keys decode_pieces(const std::vector<std::string>& pieces, bool enhanced) {
  Decoder decoder({.enhanced_keyboard = enhanced});
  Keys keys;
  for (const std::string& piece : pieces) decoder.feed(piece, keys);
  EXPECT_FALSE(decoder.has_pending());
  return keys;
}

struct Case {
  const char* name;
  std::string bytes;
  Keys keys;                     // enhanced_keyboard clear
  std::optional<Keys> enhanced;  // enhanced_keyboard set, when it differs
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Complete input: every case decodes with nothing left held.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // Plain characters, with their US-layout scan codes.
      {"ascii", "aZ5 ~", {key_a, {'Z', 0x2C}, {'5', 0x06}, {' ', 0x39}, {'~', 0x29}}, {}},
      {"utf8_cp437",
       "\xC3\xA9\xC2\xBD\xE2\x96\x88\xCE\xB1",
       {{0x82, 0}, {0xAB, 0}, {0xDB, 0}, {0xE0, 0}},
       {}},
      {"utf8_not_cp437", "\xE2\x82\xAC\xF0\x9F\x98\x80x", {key_x}, {}},
      {"utf8_invalid",
       "\xC3x\x80x\xE2\x96x\xC0\xAF\xE0\x80\xAF\xED\xA0\x80\xF4\x90\x80\x80\xF5x",
       {key_x, key_x, key_x, key_x},
       {}},
      // Control keys.
      {"enter", "\r\n\n\r\r", {enter, enter, enter, enter}, {}},
      {"tab_backspace", "\t\x7F\x08", {{9, 0x0F}, {8, 0x0E}, {8, 0x0E}}, {}},
      {"ctrl_letters", "\x01\x03\x1A", {{1, 0x1E}, {3, 0x2E}, {26, 0x2C}}, {}},
      {"ctrl_symbols", "\x1C\x1D\x1E\x1F", {{28, 0x2B}, {29, 0x1B}, {30, 0x07}, {31, 0x0C}}, {}},
      {"nul", std::string(1, '\0'), {ext(0x03)}, {}},
      // Cursor and editing keys in their variants; Shift changes nothing.
      {"arrows_csi_ss3",
       "\x1B[A\x1B[B\x1B[C\x1B[D\x1BOA\x1BOB\x1BOC\x1BOD",
       {ext(0x48), ext(0x50), ext(0x4D), ext(0x4B), ext(0x48), ext(0x50), ext(0x4D), ext(0x4B)},
       Keys{grey(0x48), grey(0x50), grey(0x4D), grey(0x4B), grey(0x48), grey(0x50), grey(0x4D),
            grey(0x4B)}},
      {"home_end",
       "\x1B[H\x1B[F\x1BOH\x1BOF\x1B[1~\x1B[4~\x1B[7~\x1B[8~",
       {ext(0x47), ext(0x4F), ext(0x47), ext(0x4F), ext(0x47), ext(0x4F), ext(0x47), ext(0x4F)},
       Keys{grey(0x47), grey(0x4F), grey(0x47), grey(0x4F), grey(0x47), grey(0x4F), grey(0x47),
            grey(0x4F)}},
      {"editing",
       "\x1B[2~\x1B[3~\x1B[5~\x1B[6~",
       {ext(0x52), ext(0x53), ext(0x49), ext(0x51)},
       Keys{grey(0x52), grey(0x53), grey(0x49), grey(0x51)}},
      {"shift_cursor",
       "\x1B[1;2A\x1B[2;2~\x1B[a",
       {ext(0x48), ext(0x52), ext(0x48)},
       Keys{grey(0x48), grey(0x52), grey(0x48)}},
      {"ctrl_cursor",
       "\x1B[1;5D\x1B[1;5C\x1B[1;5F\x1B[6;5~\x1B[1;5H\x1B[5;5~\x1BOd\x1BO5D\x1B[5^",
       {ext(0x73), ext(0x74), ext(0x75), ext(0x76), ext(0x77), ext(0x84), ext(0x73), ext(0x73),
        ext(0x84)},
       Keys{grey(0x73), grey(0x74), grey(0x75), grey(0x76), grey(0x77), grey(0x84), grey(0x73),
            grey(0x73), grey(0x84)}},
      {"ctrl_cursor_101",
       "\x1B[1;5A\x1B[1;5B\x1B[2;5~\x1B[3;5~",
       {},
       Keys{grey(0x8D), grey(0x91), grey(0x92), grey(0x93)}},
      {"alt_cursor",
       "\x1B[1;3H\x1B[1;3A\x1B[5;3~\x1B[1;3D\x1B[1;3C\x1B[1;3F\x1B[1;3B\x1B[6;3~\x1B[2;3~\x1B[3;3~",
       {},
       Keys{ext(0x97), ext(0x98), ext(0x99), ext(0x9B), ext(0x9D), ext(0x9F), ext(0xA0), ext(0xA1),
            ext(0xA2), ext(0xA3)}},
      {"meta_is_alt", "\x1B[1;9A\x1B\x1B[A", {}, Keys{ext(0x98), ext(0x98)}},
      {"keypad_5", "\x1B[E\x1BOE", {}, Keys{ext(0x4C), ext(0x4C)}},
      // Function keys.
      {"f1_f4",
       "\x1BOP\x1BOQ\x1BOR\x1BOS\x1B[11~\x1B[12~\x1B[13~\x1B[14~\x1B[P\x1B[R",
       {ext(0x3B), ext(0x3C), ext(0x3D), ext(0x3E), ext(0x3B), ext(0x3C), ext(0x3D), ext(0x3E),
        ext(0x3B), ext(0x3D)},
       {}},
      {"f1_f5_linux",
       "\x1B[[A\x1B[[B\x1B[[C\x1B[[D\x1B[[E",
       {ext(0x3B), ext(0x3C), ext(0x3D), ext(0x3E), ext(0x3F)},
       {}},
      {"f5_f12",
       "\x1B[15~\x1B[17~\x1B[18~\x1B[19~\x1B[20~\x1B[21~\x1B[23~\x1B[24~",
       {ext(0x3F), ext(0x40), ext(0x41), ext(0x42), ext(0x43), ext(0x44), ext(0x85), ext(0x86)},
       {}},
      {"shift_f",
       "\x1B[1;2P\x1B[1;2R\x1B[15;2~\x1B[21;2~\x1B[23;2~\x1B[24;2~\x1BO2Q",
       {ext(0x54), ext(0x56), ext(0x58), ext(0x5D), ext(0x87), ext(0x88), ext(0x55)},
       {}},
      {"ctrl_f",
       "\x1B[1;5Q\x1B[17;5~\x1B[23;5~\x1B[24;5~",
       {ext(0x5F), ext(0x63), ext(0x89), ext(0x8A)},
       {}},
      {"alt_f",
       "\x1B[1;3S\x1B[20;3~\x1B[23;3~\x1B[24;3~",
       {ext(0x6B), ext(0x70), ext(0x8B), ext(0x8C)},
       {}},
      {"precedence",
       "\x1B[1;7P\x1B[1;6P\x1B[15;8~\x1B[1;4S",
       {ext(0x68), ext(0x5E), ext(0x6C), ext(0x6B)},
       {}},
      {"rxvt_forms",
       "\x1B[25~\x1B[34~\x1B[11^\x1B[23@\x1B[2$",
       {ext(0x56), ext(0x5D), ext(0x5E), ext(0x89), ext(0x52)},
       Keys{ext(0x56), ext(0x5D), ext(0x5E), ext(0x89), grey(0x52)}},
      // Alt: ESC and a key at once (octal \033 where a digit follows).
      {"alt_letters",
       "\x1Bq\x1Bp\x1Bs\x1Bl\x1Bz\x1Bm\x1BQ\x1B\x01",
       {ext(0x10), ext(0x19), ext(0x1F), ext(0x26), ext(0x2C), ext(0x32), ext(0x10), ext(0x1E)},
       {}},
      {"alt_digits",
       "\0331\0339\0330\033-\033=\033!",
       {ext(0x78), ext(0x80), ext(0x81), ext(0x82), ext(0x83), ext(0x78)},
       {}},
      {"alt_punctuation",
       "\x1B;\x1B'\x1B,\x1B/\x1B\\\x1B]\x1B{\x1B`",
       {ext(0x27), ext(0x28), ext(0x33), ext(0x35), ext(0x2B), ext(0x1B), ext(0x1A), ext(0x29)},
       {}},
      {"alt_controls", "\x1B\r\x1B\x7F\x1B\xC3\xA9x", {ext(0x1C), ext(0x0E), key_x}, {}},
      {"esc_tab_backtab", "\x1B\t", {ext(0x0F)}, {}},  // the Linux console's back-tab
      {"esc_esc_key", "\x1B\x1Bx", {esc, ext(0x2D)}, {}},
      {"shift_tab", "\x1B[Z", {ext(0x0F)}, {}},
      // kitty's CSI u, and xterm's modifyOtherKeys.
      {"kitty_special",
       "\x1B[27u\x1B[13;3u\x1B[127;3u\x1B[13;5u\x1B[9;2u\x1B[9;3u",
       {esc, ext(0x1C), ext(0x0E), {10, 0x1C}, ext(0x0F)},
       Keys{esc, ext(0x1C), ext(0x0E), {10, 0x1C}, ext(0x0F), ext(0xA5)}},
      {"kitty_letters",
       "\x1B[97;5u\x1B[99;5u\x1B[97;3u\x1B[97;7u\x1B[97;6u\x1B[97;5:1u\x1B[27;5;97~",
       {{1, 0x1E}, {3, 0x2E}, ext(0x1E), ext(0x1E), {1, 0x1E}, {1, 0x1E}, {1, 0x1E}},
       {}},
      {"kitty_digits",
       "\x1B[49;3u\x1B[91;3u\x1B[50;5u\x1B[54;5u\x1B[91;5u\x1B[49;5u\x1B[233u",
       {ext(0x78), ext(0x1A), ext(0x03), {30, 0x07}, {27, 0x1A}, {0x82, 0}},
       {}},
      {"kitty_keypad",
       "\x1B[57419u\x1B[57399u\x1B[57414u\x1B[57427~\x1B[57376u",
       {ext(0x48), {'0', 0x52}, enter},
       Keys{ext(0x48), {'0', 0x52}, {13, 0xE0}, ext(0x4C)}},
      // The keypad in application mode.
      {"keypad_ss3",
       "\x1BOM\x1BOj\x1BOk\x1BOm\x1BOn\x1BOo\x1BOp\x1BOy",
       {enter,
        {'*', 0x37},
        {'+', 0x4E},
        {'-', 0x4A},
        {'.', 0x53},
        {'/', 0x35},
        {'0', 0x52},
        {'9', 0x49}},
       Keys{{13, 0xE0},
            {'*', 0x37},
            {'+', 0x4E},
            {'-', 0x4A},
            {'.', 0x53},
            {'/', 0xE0},
            {'0', 0x52},
            {'9', 0x49}}},
      // kitty: Alt-Esc, the event types (releases dropped, repeats where the PC repeats), and Ctrl
      // with
      // the keypad's digits and operators as the PC gives them; xterm's application keypad too.
      {"kitty_alt_esc", "\x1B[27;3u\x1B[27;7u", {alt_esc, alt_esc}, {}},
      {"kitty_events",
       "\x1B[97;1:3u\x1B[27;1:3u\x1B[97;1:1u\x1B[97;1:2u\x1B[2;1:2~\x1B[2;1:1~\x1B[1;1:3A"
       "\x1B[13;1:3u\x1B[1;5:2P",
       {key_a, key_a, ext(0x52), ext(0x5E)},
       Keys{key_a, key_a, grey(0x52), ext(0x5E)}},
      {"ctrl_keypad",
       "\x1B[57412;5u\x1B[57413;5u\x1B[57411;5u\x1B[57410;5u\x1B[57407;5u\x1B[57399;5u"
       "\x1B[57409;5u\x1B[57404;5u\x1B[57400;5u\x1BO5m\x1BO5x\x1BO5j",
       {ext(0x72), ext(0x75), ext(0x72)},
       Keys{ext(0x8E), ext(0x90), ext(0x96), ext(0x95), ext(0x8D), ext(0x92), ext(0x93), ext(0x8F),
            ext(0x75), ext(0x8E), ext(0x8D), ext(0x96)}},
      {"alt_keypad",
       "\x1B[57412;3u\x1B[57413;3u\x1B[57411;3u\x1B[57410;3u\x1B[57414;3u\x1B[57407;3u",
       {ext(0x1C)},
       Keys{ext(0x4A), ext(0x4E), ext(0x37), ext(0xA4), ext(0xA6)}},
      // The glyphs the screen shows for the control codes, typed as Unicode.
      {"control_glyphs",
       "\xE2\x98\xBA\xE2\x99\xAA\xE2\x86\x90\xE2\x8C\x82",
       {{0x01, 0}, {0x0D, 0}, {0x1B, 0}, {0x7F, 0}},
       {}},
      // Dropped whole, keeping what follows.
      {"unknown",
       "\x1B[99~\x1B[99$\x1B[1;5X\x1B[>1;2;3c\x1BOz\x1B[[Z\x1B[1 q\x1B[1?A\x1BO?Ax",
       {key_x},
       {}},
      {"mouse", "\x1B[M\xE0\xFF\x80\x1B[<0;10;20M\x1B[<0;10;20m\x1B[32;5;5Mx", {key_x}, {}},
      {"focus", "\x1B[I\x1B[Ox", {key_x}, {}},
      {"paste", "\x1B[200~hi\x1B[201~", {{'h', 0x23}, {'i', 0x17}}, {}},
      {"esc_restarts",
       "\x1B[1;\x1B[A\x1BO\x1B[B",
       {ext(0x48), ext(0x50)},
       Keys{grey(0x48), grey(0x50)}},
      {"control_breaks", "\x1B[1;5\rx", {enter, key_x}, {}},
      {"too_many_params", "\x1B[" + std::string(40, ';') + "Ax", {key_x}, {}},
      {"too_long", "\x1B[" + std::string(300, '1') + "~x", {key_x}, {}},
  };
  return table;
}

// A read boundary between CR and LF makes them two keys; everywhere else reads may split.
bool splits_cr_lf(const std::string& bytes, std::size_t at) {
  return at > 0 && at < bytes.size() && bytes[at - 1] == '\r' && bytes[at] == '\n';
}

class Decode : public ::testing::TestWithParam<Case> {};

TEST_P(Decode, Whole) {
  const Case& c = GetParam();
  EXPECT_EQ(decode_pieces({c.bytes}, false), c.keys);
  EXPECT_EQ(decode_pieces({c.bytes}, true), c.enhanced.value_or(c.keys));
}

// Reads may end anywhere: every split point, and one byte per read, give the same keys.
TEST_P(Decode, Splits) {
  const Case& c = GetParam();
  for (const bool enhanced : {false, true}) {
    const Keys& expected = enhanced ? c.enhanced.value_or(c.keys) : c.keys;
    for (std::size_t at = 1; at < c.bytes.size(); ++at) {
      if (splits_cr_lf(c.bytes, at)) continue;
      EXPECT_EQ(decode_pieces({c.bytes.substr(0, at), c.bytes.substr(at)}, enhanced), expected)
          << "split at " << at << (enhanced ? ", enhanced" : "");
    }
    std::vector<std::string> bytes;
    for (std::size_t at = 0; at < c.bytes.size(); ++at) {
      if (splits_cr_lf(c.bytes, at)) {
        bytes.back() += c.bytes[at];
      } else {
        bytes.emplace_back(1, c.bytes[at]);
      }
    }
    EXPECT_EQ(decode_pieces(bytes, enhanced), expected) << "byte by byte";
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, Decode, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Every code page 437 glyph the screen draws, typed as UTF-8, is its byte again: the control
// codes' glyphs (U+263A for 1) and 127's too.
TEST(Decoder, TypedGlyphs) {
  for (int byte = 0x01; byte <= 0xFF; ++byte) {
    if (byte >= 0x20 && byte < 0x7F) continue;
    std::string text;
    append_utf8(text, cp437_to_unicode(static_cast<std::uint8_t>(byte)));
    EXPECT_EQ(decode_pieces({text}, false), (Keys{{static_cast<std::uint8_t>(byte), 0}})) << byte;
  }
}

// What a held ESC or unfinished sequence becomes when the caller's wait runs out.
struct FlushCase {
  const char* name;
  std::string bytes;
  Keys keys;
};

void PrintTo(const FlushCase& c, std::ostream* os) {
  *os << c.name;
}

class Flush : public ::testing::TestWithParam<FlushCase> {};

TEST_P(Flush, Takes) {
  const FlushCase& c = GetParam();
  keyboard::Decoder decoder;
  Keys keys;
  decoder.feed(c.bytes, keys);
  ASSERT_TRUE(decoder.has_pending());
  EXPECT_TRUE(keys.empty());
  decoder.flush_pending(keys);
  EXPECT_EQ(keys, c.keys);
  EXPECT_FALSE(decoder.has_pending());
  EXPECT_EQ(decoder.held_bytes(), 0u);
  // Nothing of it is left to change the next key.
  keys.clear();
  decoder.feed("A", keys);
  EXPECT_EQ(keys, (Keys{{'A', 0x1E}}));
}

INSTANTIATE_TEST_SUITE_P(
    Held, Flush,
    ::testing::Values(FlushCase{"esc", "\x1B", {esc}}, FlushCase{"esc_esc", "\x1B\x1B", {alt_esc}},
                      FlushCase{"alt_bracket", "\x1B[", {ext(0x1A)}},
                      FlushCase{"alt_o", "\x1BO", {ext(0x18)}},
                      FlushCase{"esc_alt_bracket", "\x1B\x1B[", {esc, ext(0x1A)}},
                      FlushCase{"sequence", "\x1B[1;5", {}}, FlushCase{"linux_fn", "\x1B[[", {}},
                      FlushCase{"mouse", "\x1B[M!", {}}, FlushCase{"utf8", "\xE2\x96", {}},
                      FlushCase{"overlong", "\x1B[" + std::string(500, '1'), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads as the reader sees them: "" stands for the lone-Esc wait running out (a flush).
struct ReadsCase {
  const char* name;
  std::vector<std::string> reads;
  Keys keys;
};

void PrintTo(const ReadsCase& c, std::ostream* os) {
  *os << c.name;
}

class Reads : public ::testing::TestWithParam<ReadsCase> {};

TEST_P(Reads, Keys) {
  const ReadsCase& c = GetParam();
  keyboard::Decoder decoder;
  Keys keys;
  for (const std::string& read : c.reads) {
    if (read.empty()) {
      decoder.flush_pending(keys);
    } else {
      decoder.feed(read, keys);
    }
  }
  EXPECT_FALSE(decoder.has_pending());
  EXPECT_EQ(keys, c.keys);
}

INSTANTIATE_TEST_SUITE_P(
    Timing, Reads,
    ::testing::Values(
        // The LF of a CR LF is dropped only in the CR's read.
        ReadsCase{"cr_lf", {"\r\n"}, {enter}},
        ReadsCase{"lf_own_read", {"\r", "\n"}, {enter, enter}},
        ReadsCase{"lf_later", {"a\r", "", "\n"}, {key_a, enter, enter}},
        // ESC ESC in one read, or within the wait, is Alt-Esc; presses apart are two Escs.
        ReadsCase{"esc_esc", {"\x1B\x1B", ""}, {alt_esc}},
        ReadsCase{"esc_esc_in_wait", {"\x1B", "\x1B", ""}, {alt_esc}},
        ReadsCase{"esc_esc_apart", {"\x1B", "", "\x1B", ""}, {esc, esc}},
        ReadsCase{"esc_then_a", {"\x1B", "", "a"}, {esc, key_a}},
        ReadsCase{"esc_a_in_wait", {"\x1B", "a"}, {ext(0x1E)}}),
    [](const auto& info) { return std::string(info.param.name); });

// With the kitty protocol Esc is CSI 27 u, complete at once; a raw ESC still waits its wait,
// so that it does not turn the next key into Alt-key.
TEST(Decoder, KittyEsc) {
  keyboard::Decoder decoder;
  Keys keys;
  decoder.feed("\x1B[27u", keys);
  EXPECT_FALSE(decoder.has_pending());
  EXPECT_EQ(keys, (Keys{esc}));
  decoder.feed("\x1B", keys);
  EXPECT_TRUE(decoder.has_pending());
  decoder.flush_pending(keys);
  decoder.feed("\x1B[97u", keys);
  EXPECT_EQ(keys, (Keys{esc, esc, key_a}));
}

// The start-up queries' answers arrive among typed keys: they are not keys, the keys keep their
// order, and it holds wherever the reads split.
TEST(Decoder, RepliesAmongKeys) {
  const std::string bytes = "a\x1B[12;40Rb\x1B[?1uc\x1B[?64;1;2;6;9;15;16;17;18;21;22;28cd";
  for (std::size_t at = 0; at <= bytes.size(); ++at) {
    keyboard::Decoder decoder;
    Keys keys;
    decoder.feed(bytes.substr(0, at), keys);
    decoder.feed(bytes.substr(at), keys);
    EXPECT_EQ(keys, (Keys{key_a, {'b', 0x30}, {'c', 0x2E}, {'d', 0x20}})) << "split at " << at;
    EXPECT_EQ(decoder.replies().cursor_position, std::pair(12, 40));
    EXPECT_EQ(decoder.replies().kitty_flags, 1);
    EXPECT_TRUE(decoder.replies().device_attributes);
  }
}

// An 8-bit terminal (xterm's eightBitControl) answers and sends its keys with C1 controls, raw or
// UTF-8-encoded: the answers are no keys, the keys are the PC's.
TEST(Decoder, EightBitControls) {
  const std::string bytes =
      "\x9B" "24;1R\x9B?64;1;2;6c\x9B?1036;2$y"  // the start-up answers
      "\x9B" "15~\x9B" "1;5A\xC2\x9B" "1;2P\x9B" "A\x8FP\xC2\x8FQ";
  for (const bool enhanced : {false, true}) {
    for (std::size_t at = 0; at <= bytes.size(); ++at) {
      keyboard::Decoder decoder({.enhanced_keyboard = enhanced});
      decoder.expect_cursor_report();
      Keys keys;
      decoder.feed(bytes.substr(0, at), keys);
      decoder.feed(bytes.substr(at), keys);
      const Keys expected = enhanced ? Keys{ext(0x3F), grey(0x8D), ext(0x54), grey(0x48), ext(0x3B),
                                            ext(0x3C)}
                                     : Keys{ext(0x3F), ext(0x54), ext(0x48), ext(0x3B), ext(0x3C)};
      EXPECT_EQ(keys, expected) << "split at " << at;
      EXPECT_EQ(decoder.replies().cursor_position, std::pair(24, 1));
      EXPECT_TRUE(decoder.replies().device_attributes);
      EXPECT_EQ(decoder.replies().mode_state(1036), 2);
      EXPECT_FALSE(decoder.replies().mode_state(1039).has_value());
    }
  }
}

// An Esc typed before the terminal answers is the Esc key, not Alt with the answer, in whatever
// reads it comes; one left held at the end is the reader's to time out.
TEST(Decoder, EscBeforeReplies) {
  const std::string bytes = "\x1B\x1B[?1u\x1B[1;1R\x1B[?62;22c";
  for (std::size_t at = 0; at <= bytes.size(); ++at) {
    keyboard::Decoder decoder;
    decoder.expect_cursor_report();
    Keys keys;
    decoder.feed(bytes.substr(0, at), keys);
    decoder.feed(bytes.substr(at), keys);
    EXPECT_EQ(keys, (Keys{esc})) << "split at " << at;
    EXPECT_EQ(decoder.replies().cursor_position, std::pair(1, 1)) << "split at " << at;
    EXPECT_EQ(decoder.replies().kitty_flags, 1);
    EXPECT_TRUE(decoder.replies().device_attributes);
  }
  keyboard::Decoder decoder;
  Keys keys;
  decoder.feed("\x1B[24;1R\x1B[?62c\x1B", keys);
  ASSERT_TRUE(decoder.has_pending());
  decoder.flush_pending(keys);
  EXPECT_EQ(keys, (Keys{esc}));
}

TEST(Decoder, NoKittyReplyBeforeDa) {
  keyboard::Decoder decoder;
  Keys keys;
  decoder.feed("\x1B[?62;22c", keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.replies().device_attributes);
  EXPECT_FALSE(decoder.replies().kitty_flags.has_value());
}

// CSI 1 ; 5 R is Ctrl-F3, or the cursor at row 1, column 5 when the host asked where the cursor is.
TEST(Decoder, CursorReportOrF3) {
  keyboard::Decoder decoder;
  Keys keys;
  decoder.feed("\x1B[1;5R", keys);
  EXPECT_EQ(keys, (Keys{ext(0x60)}));
  EXPECT_FALSE(decoder.replies().cursor_position.has_value());

  keys.clear();
  decoder.expect_cursor_report();
  decoder.feed("\x1B[1;5R\x1B[1;5R", keys);
  EXPECT_EQ(decoder.replies().cursor_position, std::pair(1, 5));
  EXPECT_EQ(keys, (Keys{ext(0x60)}));  // only the one answer was expected
}

}  // namespace
}  // namespace host::keyboard
