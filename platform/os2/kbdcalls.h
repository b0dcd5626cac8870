#pragma once
// The stand-in OS/2 1.x KBDCALLS the run time uses.

#include <cstdint>

namespace os2 {

// The key record KbdCharIn fills.
struct KeyData {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  std::uint8_t status = 0;  // zero: no keystroke was there
  std::uint8_t nls_shift = 0;
  std::uint16_t shift_state = 0;
  std::uint32_t time = 0;
};

// The status record of KbdSetStatus: cb 10; the mask says which fields apply (4: binary mode).
struct KeyboardInfo {
  std::uint16_t length = 10;
  std::uint16_t mask = 0;
  std::uint16_t turnaround_character = 0;
  std::uint16_t interim_flags = 0;
  std::uint16_t shift_state = 0;
};
constexpr std::uint16_t KEYBOARD_BINARY_MODE = 0x0004;

constexpr std::uint16_t IO_WAIT = 0;
constexpr std::uint16_t IO_NOWAIT = 1;

std::uint16_t KbdCharIn(KeyData* key, std::uint16_t wait, std::uint16_t handle);
std::uint16_t KbdFlushBuffer(std::uint16_t handle);
// Sets the keyboard's mode; answers 447 while the keyboard subsystem is busy.
std::uint16_t KbdSetStatus(const KeyboardInfo* info, std::uint16_t handle);

}  // namespace os2
