// ZANDRY's platform layer: the run time's screen, keyboard, clock and handles over the OS/2 calls.
#include "runtime/platform.h"

#include "platform/os2/doscalls.h"
#include "platform/os2/kbdcalls.h"
#include "platform/os2/machine.h"
#include "platform/os2/viocalls.h"
#include "runtime/keyboard.h"
#include "runtime/termination.h"

namespace rt::platform {

namespace {
constexpr std::uint16_t kVideoHandle = 0;
constexpr std::uint16_t kKeyboardHandle = 0;
os2::CursorInfo saved_cursor;

// A detached process has no screen and no keyboard.
void require_screen() {
  if (keyboard_flags.detached) run_error(68);
}

// KbdCharIn, repeated after DosSleep(0) while the keyboard subsystem answers 447.
os2::KeyData keyboard_request(std::uint16_t wait) {
  require_screen();
  os2::KeyData key;
  while (os2::KbdCharIn(&key, wait, kKeyboardHandle) == os2::ERROR_KBD_BUSY) os2::DosSleep(0);
  return key;
}
}  // namespace

std::uint16_t code_segment() { return os2::system().code_selector; }

bool handle_redirected(int handle) {
  std::uint16_t type = 0;
  std::uint16_t attribute = 0;
  os2::DosQHandType(static_cast<std::uint16_t>(handle), &type, &attribute);
  if (type == os2::HANDTYPE_FILE || type == os2::HANDTYPE_PIPE) return true;
  return (attribute & 0x0003) == 0;
}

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

DisplayInfo display_query() {
  os2::ModeInfo mode;
  os2::VioGetMode(&mode, kVideoHandle);
  std::uint16_t row = 0;
  std::uint16_t column = 0;
  os2::VioGetCurPos(&row, &column, kVideoHandle);
  os2::VioGetCurType(&saved_cursor, kVideoHandle);
  DisplayInfo info;
  info.columns = mode.columns;
  info.rows = mode.rows;
  info.cursor_row = row + 1;
  info.cursor_column = column + 1;
  info.mode_usable = true;
  return info;
}

void screen_take_over(bool /*set_own_mode*/) {
  require_screen();
  os2::CursorInfo hidden = saved_cursor;
  hidden.attribute = 0xFFFF;
  os2::VioSetCurType(&hidden, kVideoHandle);
}

void screen_write(int row, int column, std::span<const std::uint8_t> text, std::uint8_t attribute) {
  require_screen();
  const auto length = static_cast<std::uint16_t>(text.size());
  os2::VioWrtCharStrAtt(text.data(), length, static_cast<std::uint16_t>(row - 1),
                        static_cast<std::uint16_t>(column - 1), &attribute, kVideoHandle);
  os2::VioSetCurPos(static_cast<std::uint16_t>(row - 1),
                    static_cast<std::uint16_t>(column - 1 + length), kVideoHandle);
}

void screen_set_cursor(int row, int column) {
  require_screen();
  os2::VioSetCurPos(static_cast<std::uint16_t>(row - 1), static_cast<std::uint16_t>(column - 1),
                    kVideoHandle);
}

void screen_scroll_up(int top_row, int bottom_row, int columns, int lines, std::uint8_t attribute) {
  require_screen();
  const std::uint8_t cell[2] = {' ', attribute};
  os2::VioScrollUp(static_cast<std::uint16_t>(top_row - 1), 0,
                   static_cast<std::uint16_t>(bottom_row - 1),
                   static_cast<std::uint16_t>(columns - 1),
                   static_cast<std::uint16_t>(lines == 0 ? 0xFFFF : lines), cell, kVideoHandle);
}

void screen_bell() { os2::DosBeep(800, 250); }

void screen_restore(int cursor_row, int cursor_column) {
  os2::VioSetCurPos(static_cast<std::uint16_t>(cursor_row - 1),
                    static_cast<std::uint16_t>(cursor_column - 1), kVideoHandle);
  os2::VioSetCurType(&saved_cursor, kVideoHandle);
}

void stdout_write_byte(std::uint8_t byte) {
  std::uint16_t written = 0;
  os2::DosWrite(1, &byte, 1, &written);
}

void message_write_byte(std::uint8_t byte) { stdout_write_byte(byte); }

TimeOfDay time_of_day() {
  os2::DateTime now;
  os2::DosGetDateTime(&now);
  return {now.hours, now.minutes, now.seconds, now.hundredths};
}

std::vector<std::string> environment_entries() { return os2::environment(); }

void exit_process(int status) { os2::DosExit(1, static_cast<std::uint16_t>(status)); }

}  // namespace rt::platform
