#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

// The Unicode glyph that shows the code page 437 byte `byte` on the screen: ASCII for 0x20-0x7E,
// the PC's letters, symbols and box drawing for 0x80-0xFF, the PC's glyphs for the control codes
// 1-31 and 127, and a blank for 0 (U+0020) and 0xFF (U+00A0).
char32_t cp437_to_unicode(std::uint8_t byte);

// The code page 437 byte of a typed character: the inverse of cp437_to_unicode for 1-0xFF (the
// glyphs of the control codes give their codes: U+263A is 1), plus a few look-alikes (Greek beta
// and mu, the ohm and n-ary sum signs). Characters the code page lacks, and the control
// characters themselves, give nullopt; typed control characters are the keyboard decoder's.
std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point);

// Appends `code_point` to `text` as UTF-8; a surrogate or a value above U+10FFFF appends U+FFFD.
void append_utf8(std::string& text, char32_t code_point);

}  // namespace host
