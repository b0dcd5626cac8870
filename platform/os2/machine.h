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
  // DosDevConfig item 3. power_on() takes it from the host, or keeps it when told to (not from
  // the host) on a processor with an x87; without one, there is none.
  bool coprocessor = true;
  bool coprocessor_from_host = true;
  bool data_segment_grows = true;  // DosReallocSeg to 64 KB succeeds
  bool keyboard_type_answers = true;  // the KBD$ keyboard-type query succeeds
  int keyboard_busy_answers = 0;   // KbdCharIn answers 447 this many times first
  int status_busy_answers = 0;     // KbdSetStatus answers 447 this many times first
  std::uint16_t data_segment_size = 0x2C40;  // passed at entry; 0 means 64 KB
  std::uint16_t global_info_selector = 0x00F7;  // DosGetInfoSeg
  std::uint16_t local_info_selector = 0x00EF;
  bool hard_error_popups = true;  // DosError's setting, 1 at boot
  std::uint16_t code_selector = 0x0047;
  std::uint16_t stack_selector = 0x004F;
};

SystemDescription& system();

// What the program has set in the system, for tests to read back; power_on() clears it.
struct SystemState {
  std::uint16_t keyboard_mask = 0;       // the last KbdSetStatus mask (4: binary mode)
  std::uint16_t signal_actions[5] = {};  // by signal number; 0 is the default action
  int keyboard_device_opens = 0;
  int keyboard_type_queries = 0;
  int keyboard_device_closes = 0;
  bool alias_held = false;  // the code alias DosCreateCSAlias handed out is not freed yet
};
SystemState& state();

// Boots the system over the host. False when the keyboard did not come up (the host could not
// start its keyboard source); the rest is booted all the same.
bool power_on();

}  // namespace os2
