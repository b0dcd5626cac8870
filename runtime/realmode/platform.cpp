// KOLVEX's platform layer: the run time's screen, keyboard, clock and handles over DOS and the PC BIOS.
#include "runtime/platform.h"

#include "platform/dos/bios.h"
#include "platform/dos/dos.h"
#include "platform/dos/machine.h"
#include "runtime/keyboard.h"

namespace rt::platform {

std::uint16_t code_segment() { return dos::machine().code_segment; }

bool handle_redirected(int handle) {
  const std::uint16_t info = dos::device_information(static_cast<std::uint16_t>(handle));
  const bool device = info & dos::kDeviceBit;
  const bool console = info & (dos::kConsoleInputBit | dos::kConsoleOutputBit);
  return !(device && console);
}

std::optional<Keystroke> key_request_nowait() {
  const bool enhanced = keyboard_flags.enhanced_keyboard;
  const std::optional<std::uint16_t> waiting = dos::keyboard_peek(enhanced);
  if (!waiting) [[likely]] return std::nullopt;
  const std::uint16_t key = dos::keyboard_read(enhanced);
  return Keystroke{static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8)};
}

std::uint8_t key_wait_code() {
  // The no-wait request, repeated until a key that key_wait returns arrives.
  for (;;) {
    const std::optional<Keystroke> key = key_request_nowait();
    if (!key) continue;
    const ClassifiedKey classified = classify_keystroke(*key, keyboard_flags.enhanced_keyboard);
    switch (classified.kind) {
      case KeyKind::character:
        return classified.code;
      case KeyKind::no_character:
      case KeyKind::break_key:
        return 0;
      case KeyKind::ignored:
        break;
    }
  }
}

std::optional<std::uint8_t> stdin_read_byte() {
  std::uint8_t byte = 0;
  // A failed read is taken as the end of the input: repeating the previous byte could loop forever.
  if (dos::read_handle(0, {&byte, 1}) <= 0) return std::nullopt;
  return byte;
}

DisplayInfo display_query() {
  const dos::VideoMode mode = dos::get_video_mode();
  const dos::CursorState cursor = dos::get_cursor(mode.page);
  DisplayInfo info;
  info.columns = mode.columns;
  info.rows = dos::memory().bios_data[dos::kRowsMinusOne] + 1;
  info.cursor_row = cursor.row + 1;
  info.cursor_column = cursor.column + 1;
  info.mode_usable = mode.mode == 3 || mode.mode == 7 || mode.mode == 2 || mode.mode == 0 ||
                     mode.mode == 1;
  return info;
}

namespace {
dos::CursorState saved_cursor;
}

void screen_take_over(bool /*set_own_mode*/) {
  saved_cursor = dos::get_cursor(0);
  // Start line 27h: bit 5 hides the cursor.
  dos::set_cursor_shape(0x27, 0x07);
}

void screen_write(int row, int column, std::span<const std::uint8_t> text, std::uint8_t attribute) {
  dos::PcMemory& mem = dos::memory();
  auto offset = static_cast<std::size_t>(((row - 1) * mem.columns + (column - 1)) * 2);
  for (std::uint8_t c : text) {
    if (offset + 1 >= mem.video.size()) break;
    mem.video[offset] = c;
    mem.video[offset + 1] = attribute;
    offset += 2;
  }
  // The BIOS data area follows the output, so that text the system writes continues there.
  const int next = (row - 1) * mem.columns + (column - 1) + static_cast<int>(text.size());
  const int next_row = next / mem.columns;
  const int next_column = next % mem.columns;
  dos::write_bios_word(dos::kCursorPositions,
                       static_cast<std::uint16_t>((next_row << 8) | next_column));
}

void screen_set_cursor(int row, int column) {
  dos::set_cursor(0, static_cast<std::uint8_t>(row - 1), static_cast<std::uint8_t>(column - 1));
}

void screen_scroll_up(int top_row, int bottom_row, int columns, int lines, std::uint8_t attribute) {
  dos::scroll_up(static_cast<std::uint8_t>(lines), attribute, static_cast<std::uint8_t>(top_row - 1),
                 0, static_cast<std::uint8_t>(bottom_row - 1), static_cast<std::uint8_t>(columns - 1));
}

void screen_bell() { dos::direct_console_output(7); }

void screen_restore(int cursor_row, int cursor_column) {
  screen_set_cursor(cursor_row, cursor_column);
  dos::set_cursor_shape(saved_cursor.start_line, saved_cursor.end_line);
}

void stdout_write_byte(std::uint8_t byte) { dos::write_handle(1, {&byte, 1}); }

void message_write_byte(std::uint8_t byte) { dos::direct_console_output(byte); }

TimeOfDay time_of_day() {
  const dos::TimeOfDay t = dos::get_time();
  return {t.hour, t.minute, t.second, t.hundredths};
}

std::vector<std::string> environment_entries() { return dos::environment(); }

void exit_process(int status) { dos::terminate(static_cast<std::uint8_t>(status)); }

}  // namespace rt::platform
