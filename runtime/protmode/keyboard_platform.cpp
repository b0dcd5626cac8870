// ZANDRY's keyboard: KbdCharIn, and standard input through DosRead.
#include "platform/os2/doscalls.h"
#include "platform/os2/kbdcalls.h"
#include "runtime/keyboard.h"
#include "runtime/platform.h"
#include "runtime/termination_steps.h"
#include "runtime/termination.h"

namespace rt {

void keyboard_setup_type() {}

void keyboard_setup() {
  keyboard_flags.stdin_redirected = platform::handle_redirected(0);
  // Without a screen, a null standard input is no input: the keyboard path is taken and fails there.
  std::uint16_t type = 0;
  std::uint16_t attribute = 0;
  os2::DosQHandType(0, &type, &attribute);
  if (keyboard_flags.detached && type == os2::HANDTYPE_DEVICE && (attribute & 0x0004)) {
    keyboard_flags.stdin_redirected = false;
  }
}

void keyboard_setup_break() {}

}  // namespace rt

namespace rt::platform {

void keyboard_restore() {}

namespace {
constexpr std::uint16_t kKeyboardHandle = 0;

// KbdCharIn, repeated after DosSleep(0) while the keyboard subsystem answers 447. A detached process
// has no keyboard.
os2::KeyData keyboard_request(std::uint16_t wait) {
  if (keyboard_flags.detached) run_error(68);
  os2::KeyData key;
  while (os2::KbdCharIn(&key, wait, kKeyboardHandle) == os2::ERROR_KBD_BUSY) os2::DosSleep(0);
  return key;
}
}  // namespace

std::optional<Keystroke> key_request_nowait() {
  const os2::KeyData key = keyboard_request(os2::IO_NOWAIT);
  if (key.status == 0) [[likely]] return std::nullopt;
  return Keystroke{key.character, key.scan};
}

std::uint8_t key_wait_code() {
  auto returned_code = [](const ClassifiedKey& classified) -> std::uint8_t {
    return classified.kind == KeyKind::character ? classified.code : 0;
  };
  // One no-wait request: a waiting ignored key is used up here.
  if (const std::optional<Keystroke> key = key_request_nowait()) {
    const ClassifiedKey classified = classify_keystroke(*key, keyboard_flags.enhanced_keyboard);
    if (classified.kind != KeyKind::ignored) return returned_code(classified);
  }
  // Then block; a 0xFD that arrives while blocked is the character 0xFD.
  for (;;) {
    const os2::KeyData key = keyboard_request(os2::IO_WAIT);
    if (key.character == 0xFD) return 0xFD;
    const ClassifiedKey classified =
        classify_keystroke({key.character, key.scan}, keyboard_flags.enhanced_keyboard);
    if (classified.kind != KeyKind::ignored) return returned_code(classified);
  }
}

std::optional<std::uint8_t> stdin_read_byte() {
  std::uint8_t byte = 0;
  std::uint16_t count = 0;
  // A failed read is taken as the end of the input: repeating the previous byte could loop forever.
  if (os2::DosRead(0, &byte, 1, &count) != os2::NO_ERROR || count == 0) return std::nullopt;
  return byte;
}

}  // namespace rt::platform
