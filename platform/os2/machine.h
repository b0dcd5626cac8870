#pragma once
// The simulated OS/2 1.x system: the facts its calls answer, varied by tests to reach every branch.

#include <cstdint>

namespace os2 {

struct SystemDescription {
  std::uint8_t version_major = 10;  // OS/2 1.30 reports 10.30
  std::uint8_t version_minor = 30;
  bool protected_mode = true;      // DosGetMachineMode
  bool enhanced_keyboard = true;   // KBD$ category 4 function 77h answers a non-zero type
  bool keyboard_device_opens = true;
  bool coprocessor = true;         // DosDevConfig item 3; power_on() takes it from the host
  bool coprocessor_from_host = true;
  bool data_segment_grows = true;  // DosReallocSeg to 64 KB succeeds
  int keyboard_busy_answers = 0;   // KbdCharIn / KbdSetStatus answer 447 this many times first
  std::uint16_t code_selector = 0x0047;
  std::uint16_t stack_selector = 0x004F;
};

SystemDescription& system();

// Boots the system over the host.
void power_on();

}  // namespace os2
