// ZANDRY's port, keyboard part: KbdCharIn, and standard input through DosRead.
#include "platform/os2/doscalls.h"
#include "platform/os2/kbdcalls.h"
#include "runtime/port.h"
#include "runtime/protmode/keyboard_steps.h"
#include "runtime/protmode/session.h"

namespace rt::port {
namespace {
// The keyboard type's answer, for keyboard_setup to hand on.
bool enhanced_type = false;
}  // namespace

// The keyboard type, asked of the keyboard device in protected mode with a screen; a device that
// cannot be opened or does not answer leaves the flag clear.
void keyboard_setup_type() {
  enhanced_type = false;
  if (session_detached()) return;
  std::uint8_t mode = 0;
  os2::DosGetMachineMode(&mode);
  if (mode != os2::MACHINE_MODE_PROTECTED) return;
  std::uint16_t device = 0;
  std::uint16_t action = 0;
  // Open an existing device, read only, shared, not inherited.
  if (os2::DosOpen("KBD$", &device, &action, 0, 0, 0x0001, 0x60C0, 0) != os2::NO_ERROR) return;
  std::uint8_t parameter = 0;
  std::uint16_t type[3] = {};
  if (os2::DosDevIOCtl(type, &parameter, os2::KBD_GETKEYBDTYPE, os2::IOCTL_KEYBOARD, device) ==
      os2::NO_ERROR) {
    enhanced_type = type[0] != 0;
  }
  os2::DosClose(device);
}

// With a screen, Ctrl-C ignored and the keyboard in binary mode. The keyboard type was asked
// earlier in the start-up (keyboard_setup_type).
bool keyboard_setup() {
  if (session_detached()) return enhanced_type;
  os2::DosSetSigHandler(nullptr, nullptr, nullptr, os2::SIGA_IGNORE, os2::SIG_CTRLC);
  os2::KeyboardInfo info;
  info.mask = os2::KEYBOARD_BINARY_MODE;
  while (os2::KbdSetStatus(&info, 0) == os2::ERROR_KBD_BUSY) os2::DosSleep(0);
  return enhanced_type;
}

void keyboard_setup_break() {
  os2::DosSetSigHandler(nullptr, nullptr, nullptr, os2::SIGA_IGNORE, os2::SIG_CTRLBREAK);
}

// The keyboard mode and the signal actions are left as they are at exit.
void keyboard_restore() {}

namespace {
constexpr std::uint16_t keyboard_handle = 0;

// The key record KbdCharIn fills, in the program's data.
os2::KeyData key_record;

// After a busy answer: DosSleep(0) and the same call again, as often as the answer is 447.
[[gnu::noinline]] void request_again_while_busy(std::uint16_t wait) {
  do {
    os2::DosSleep(0);
  } while (os2::KbdCharIn(&key_record, wait, keyboard_handle) == os2::ERROR_KBD_BUSY);
}

// KbdCharIn into the key record. Short, so that the counting loop's no-wait request inlines.
const os2::KeyData& keyboard_request(std::uint16_t wait) {
  if (os2::KbdCharIn(&key_record, wait, keyboard_handle) == os2::ERROR_KBD_BUSY) [[unlikely]] {
    request_again_while_busy(wait);
  }
  return key_record;
}
}  // namespace

bool key_request_nowait(Keystroke& key) {
  const os2::KeyData& data = keyboard_request(os2::IO_NOWAIT);
  if (data.status == 0) [[likely]] {
    return false;
  }
  key = {data.character, data.scan};
  return true;
}

WaitedKeystroke key_request_wait() {
  const os2::KeyData& data = keyboard_request(os2::IO_WAIT);
  return {{data.character, data.scan}, true};
}

std::optional<std::uint8_t> stdin_read_byte() {
  std::uint8_t byte = 0;
  std::uint16_t count = 0;
  // A failed read is taken as the end of the input: repeating the previous byte could loop forever.
  if (os2::DosRead(0, &byte, 1, &count) != os2::NO_ERROR || count == 0) return std::nullopt;
  return byte;
}

}  // namespace rt::port
