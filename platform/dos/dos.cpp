#include "platform/dos/dos.h"

#include "platform/dos/hardware.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/video.h"
#include "platform/host/host.h"

namespace dos {
host::TimeOfDay get_time() { return host::local_time(); }

Version get_version() { return {machine().dos_major, machine().dos_minor}; }

std::uint16_t write_handle(std::uint16_t handle, std::span<const std::uint8_t> bytes) {
  // Console output goes through the BIOS teletype, which writes video memory at the cursor of the
  // BIOS data area and leaves the cursor there.
  const bool console = host::handle_kind(handle) == host::HandleKind::console;
  if (console) show_cursor_word();
  host::write_handle(handle, bytes);
  if (console) {
    write_bios_word(bios_offset::cursor_positions,
                    static_cast<std::uint16_t>((host::screen.cursor_row() << 8) |
                                               host::screen.cursor_column()));
  }
  return static_cast<std::uint16_t>(bytes.size());
}

int read_handle(std::uint16_t handle, std::span<std::uint8_t> bytes) {
  return host::read_handle(handle, bytes);
}

void direct_console_output(std::uint8_t character) { write_handle(1, {&character, 1}); }

std::uint16_t device_information(std::uint16_t handle) {
  switch (host::handle_kind(handle)) {
    case host::HandleKind::console:
      return device_bit | console_input_bit | console_output_bit;
    case host::HandleKind::null_device:
      return device_bit | null_device_bit;
    case host::HandleKind::character_device:
      return device_bit;
    case host::HandleKind::file:
    case host::HandleKind::pipe:  // DOS has no pipes: a redirection is a file
    case host::HandleKind::closed:
      return 0;
  }
  return 0;
}

std::uint8_t get_break_state() { return machine().break_checking; }
void set_break_state(std::uint8_t state) { machine().break_checking = state ? 1 : 0; }

std::uint8_t flush_and_read_key() {
  host::discard_typed_ahead();
  return static_cast<std::uint8_t>(keyboard_read(false));
}


ResizeResult resize_memory_block(std::uint16_t paragraphs) {
  // The block can grow only into the free memory that follows it at load.
  const std::uint16_t largest = machine().program_block_paragraphs;
  if (paragraphs > largest) return {false, largest};
  memory().memory_block_paragraphs = paragraphs;
  return {true, paragraphs};
}

// The stand-in keeps no disk buffers.
void disk_reset() {}

void terminate_old() { terminate(0); }

void terminate(std::uint8_t return_code) {
  show_cursor_word();
  host::exit_process(return_code);
}

}  // namespace dos
