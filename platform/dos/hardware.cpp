#include "platform/dos/hardware.h"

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

std::size_t VideoMemory::size() const {
  return 2u * static_cast<std::size_t>(host::screen.columns()) *
         static_cast<std::size_t>(host::screen.rows());
}

std::uint8_t VideoMemory::operator[](std::size_t offset) const {
  if (offset >= size()) return 0;
  const int cell = static_cast<int>(offset / 2);
  const int columns = host::screen.columns();
  const host::Cell& c = host::screen.cell(cell / columns, cell % columns);
  return (offset & 1) ? c.attribute : c.character;
}

void VideoMemory::write(std::size_t offset, std::uint8_t value) {
  if (offset >= size()) return;
  host::claim_screen();
  const int cell = static_cast<int>(offset / 2);
  const int columns = host::screen.columns();
  const int row = cell / columns;
  const int column = cell % columns;
  const host::Cell& c = host::screen.cell(row, column);
  if (offset & 1) {
    host::screen.put_cell(row, column, c.character, value);
  } else {
    host::screen.put_cell(row, column, value, c.attribute);
  }
}

}  // namespace dos
