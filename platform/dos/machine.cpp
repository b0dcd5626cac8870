#include "platform/dos/machine.h"

#include "platform/dos/interrupts.h"
#include "platform/host/host.h"

namespace dos {

namespace {
MachineDescription the_machine;
PcMemory the_memory;
}  // namespace

MachineDescription& machine() { return the_machine; }
PcMemory& memory() { return the_memory; }

std::uint16_t read_bios_word(std::size_t offset) {
  return static_cast<std::uint16_t>(the_memory.bios_data[offset] |
                                    (the_memory.bios_data[offset + 1] << 8));
}

void write_bios_word(std::size_t offset, std::uint16_t value) {
  the_memory.bios_data[offset] = static_cast<std::uint8_t>(value);
  the_memory.bios_data[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void power_on() {
  MachineDescription& m = the_machine;
  host::settings.enhanced_keyboard = m.enhanced_keyboard;
  host::start();
  if (m.coprocessor_from_host) m.coprocessor = host::cpu_has_coprocessor();
  PcMemory& mem = the_memory;
  mem = PcMemory{};
  mem.columns = host::screen.columns();
  mem.rows = host::screen.rows();
  const bool monochrome = m.adapter == DisplayAdapter::mda || m.adapter == DisplayAdapter::hercules;
  mem.video_segment = monochrome ? 0xB000 : 0xB800;
  mem.video.assign(static_cast<std::size_t>(mem.columns * mem.rows * 2), 0);
  for (std::size_t i = 0; i < mem.video.size(); i += 2) {
    mem.video[i] = ' ';
    mem.video[i + 1] = 7;
  }
  mem.video_shown = mem.video;

  // Equipment word: diskette present, coprocessor bit 1, initial video mode bits 4-5 (80x25 colour,
  // or monochrome), one diskette drive.
  std::uint16_t equipment = 0x0001;
  if (m.coprocessor) equipment |= 0x0002;
  equipment |= monochrome ? 0x0030 : 0x0020;
  write_bios_word(kEquipmentWord, equipment);
  mem.bios_data[kKeyboardFlags3] = m.enhanced_keyboard ? 0x10 : 0x00;
  mem.memory_block_paragraphs = m.program_block_paragraphs;
  reset_interrupts();
  mem.bios_data[kRowsMinusOne] = static_cast<std::uint8_t>(mem.rows - 1);
  write_bios_word(kCursorPositions,
                  static_cast<std::uint16_t>((host::screen.cursor_row() << 8) |
                                             host::screen.cursor_column()));
}

}  // namespace dos
