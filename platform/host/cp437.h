#pragma once
// Code page 437, the PC's character set, and its Unicode equivalents.

#include <cstdint>
#include <optional>
#include <string>

namespace host {

// The glyph a PC display shows for the byte (1-31 and 127 as their graphic symbols).
char32_t cp437_to_unicode(std::uint8_t byte);
// The code page 437 byte for a typed character, where the code page has it (0x20-0xFF).
std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point);
void append_utf8(std::string& out, char32_t code_point);

}  // namespace host
