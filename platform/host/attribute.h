#pragma once
// The PC display attribute that is the host's normal one: light grey on black, which a terminal
// shows in its default colours. A blank cell has it, and a reset of the colours gives it.

#include <cstdint>

namespace host {

inline constexpr std::uint8_t normal_attribute = 0x07;

}  // namespace host
