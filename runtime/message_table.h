#pragma once
// The run time's messages: one table of 16-bit identifiers and texts, kept in its stored form (the
// marker "<<FMSG>>", then each entry as its identifier low byte first, its text and a zero byte, then
// the identifier 0xFFFF). The identifier's high byte tells how a message is reported.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace rt {

// The whole stored table, marker included.
std::span<const std::uint8_t> message_table();

// The text of the first entry with the identifier, scanning from the first entry.
std::optional<std::string_view> message_text(std::uint16_t id);

}  // namespace rt
