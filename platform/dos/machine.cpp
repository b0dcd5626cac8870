#include "platform/dos/machine.h"

#include <algorithm>

#include "platform/dos/interrupts.h"
#include "platform/dos/video.h"
#include "platform/host/host.h"

namespace dos {

bool power_on() {
  MachineDescription& m = machine();
  host::settings.enhanced_keyboard = m.enhanced_keyboard;
  const bool keyboard_up = host::start();
  // The machine's coprocessor is the host's x87: a processor without one has none to report,
  // whatever the description says.
  if (m.coprocessor_from_host || !host::cpu_has_coprocessor()) {
    m.coprocessor = host::cpu_has_coprocessor();
  }
  PcMemory& mem = memory();
  mem = PcMemory{};

  // The display: the adapter's usual text mode (or the one the machine was left in) sized by the
  // terminal, the cursor where the shell left it.
  const bool monochrome = m.adapter == DisplayAdapter::mda || m.adapter == DisplayAdapter::hercules;
  mem.video_segment = monochrome ? 0xB000 : 0xB800;
  const std::uint8_t mode = m.video_mode.value_or(monochrome ? 7 : 3);
  lay_out_video_mode(mode);
  const int cursor_row = host::screen.cursor_row();
  const int cursor_column = std::min(host::screen.cursor_column(), host::screen.columns() - 1);
  write_bios_word(bios_offset::cursor_positions,
                  static_cast<std::uint16_t>((cursor_row << 8) | cursor_column));
  write_bios_word(bios_offset::cursor_shape, monochrome ? 0x0B0C : 0x0607);

  // Equipment word: diskette present, coprocessor bit 1, initial video mode bits 4-5 (40x25 colour
  // 01, 80x25 colour 10, monochrome 11), one diskette drive.
  std::uint16_t equipment = 0x0001;
  if (m.coprocessor) equipment |= 0x0002;
  equipment |= monochrome ? 0x0030 : (mode == 0 || mode == 1) ? 0x0010 : 0x0020;
  write_bios_word(bios_offset::equipment_word, equipment);
  mem.bios_data[bios_offset::keyboard_flags_3] = m.enhanced_keyboard ? 0x10 : 0x00;
  mem.memory_block_paragraphs = m.program_block_paragraphs;
  reset_interrupts();
  return keyboard_up;
}

}  // namespace dos
