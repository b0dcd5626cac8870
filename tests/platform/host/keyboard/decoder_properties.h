#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/host/keyboard/decoder.h"

namespace host {

// Whether the decoder may produce `key`: a character with any scan code (0xE0 only as a typed
// character, scan 0, or as a grey key of the 101-key keyboard), or character 0 with the scan code
// of a PC key that has no character and exists on this keyboard.
bool is_valid_keystroke(Keystroke key, bool enhanced_keyboard);

// Parses `data` in ways that must agree and checks every step: whole and byte by byte give the same
// events, never more held than the bound, nothing held after a flush, and every event well formed.
// Returns an empty string when everything holds, else a description of the first failure.
std::string check_parser(std::span<const std::uint8_t> data);

// Decodes `data` in ways that must agree and checks every step. The first byte picks the setting
// (bit 0 enhanced keyboard, bit 2 a cursor report expected); the rest is terminal input, decoded
// whole, byte by byte (a CR LF kept in one read), and with flushes wherever something is held.
// Returns an empty string when everything holds, else a description of the first failure.
std::string check_decoder(std::span<const std::uint8_t> data);

}  // namespace host
