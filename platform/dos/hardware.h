#pragma once
// The simulated PC's facts and memory: what a real machine would answer from its ROM, BIOS data
// area and DOS. Tests vary the facts to reach every branch of the start-up; power_on()
// (platform/dos/machine.h) lays out memory from them and the host.

#include <array>
#include <cstdint>
#include <optional>

namespace dos {

enum class DisplayAdapter { mda, hercules, cga, ega, vga };

struct MachineDescription {
  std::uint8_t dos_major = 6;
  std::uint8_t dos_minor = 22;
  std::uint8_t model_byte = 0xFC;  // F000:FFFE; FCh is the AT family
  bool enhanced_keyboard = true;   // 101/102-key keyboard: bit 4 of 0040:0096
  DisplayAdapter adapter = DisplayAdapter::vga;
  // The video mode the machine was left in; none: 3, or 7 on a monochrome adapter.
  std::optional<std::uint8_t> video_mode;
  // BIOS equipment word bit 1. power_on() takes it from the host, or keeps it when told to (not
  // from the host) on a processor with an x87; without one, there is none.
  bool coprocessor = true;
  bool coprocessor_from_host = true;
  std::uint8_t break_checking = 0;  // DOS's Ctrl-Break checking (BREAK=OFF)
  std::uint16_t code_segment = 0x1F4A;  // where DOS loaded the program's code
  // The memory block DOS gave the program at load (all free memory), in paragraphs from its PSP.
  std::uint16_t program_block_paragraphs = 0x7E00;
  std::uint8_t pic_mask_at_boot = 0xBC;  // port 21h as the BIOS left it: cascade still masked
};

// The machine as tests or power_on() set it.
MachineDescription& machine();

// Text video memory of the display page: two bytes a cell, the character then the attribute, row by
// row over the mode's columns. It is the host's screen itself, not a copy: a write marks the cell
// for the host's next flush, and a read gives what the program wrote (a blank where it wrote
// nothing). Offsets past the mode's cells read 0 and take no writes.
class VideoMemory {
 public:
  std::size_t size() const;
  std::uint8_t operator[](std::size_t offset) const;
  void write(std::size_t offset, std::uint8_t value);
};

// The PC's memory that the run time reads and writes directly.
struct PcMemory {
  std::array<std::uint8_t, 256> bios_data{};  // segment 0040h
  VideoMemory video;                          // the current page of text video memory
  std::uint16_t video_segment = 0xB800;
  std::uint16_t memory_block_paragraphs = 0;  // the program's block now (function 4Ah)
  std::uint8_t status_phase = 0;     // the CGA status port's place in the raster, one step per read
  std::uint8_t hercules_config = 0;  // the last byte written to the Hercules port 3BFh
};

PcMemory& memory();

// BIOS data area offsets.
namespace bios_offset {
inline constexpr std::size_t equipment_word = 0x10;
inline constexpr std::size_t video_mode = 0x49;
inline constexpr std::size_t columns = 0x4A;           // word
inline constexpr std::size_t cursor_positions = 0x50;  // a word per page: column low, row high
inline constexpr std::size_t cursor_shape = 0x60;      // word: end line (low), start line (high)
inline constexpr std::size_t active_page = 0x62;
inline constexpr std::size_t keyboard_flags_3 = 0x96;  // bit 4: enhanced keyboard
inline constexpr std::size_t rows_minus_one = 0x84;    // kept by EGA and VGA BIOSes only
}  // namespace bios_offset

std::uint16_t read_bios_word(std::size_t offset);
void write_bios_word(std::size_t offset, std::uint16_t value);

}  // namespace dos
