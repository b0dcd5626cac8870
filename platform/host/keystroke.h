#pragma once

#include <cstdint>

namespace host {

// One key as the PC BIOS keyboard service returns it: the character byte (AL) and the scan code
// (AH).
struct Keystroke {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

}  // namespace host
