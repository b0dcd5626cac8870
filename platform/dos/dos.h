#pragma once
// The stand-in DOS services (INT 21h) the run time calls, one function per service, each named after
// what it does with its function number in the comment.

#include <cstdint>
#include <span>

#include "platform/host/host.h"

namespace dos {

// Function 2Ch: time of day (CH hour, CL minute, DH second, DL hundredths), the host's own record.
host::TimeOfDay get_time();

// Function 30h: version, AL major and AH minor.
struct Version {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
};
Version get_version();

// Function 40h: writes to a handle; returns the count written.
std::uint16_t write_handle(std::uint16_t handle, std::span<const std::uint8_t> bytes);

// Function 3Fh: reads from a handle; returns the count read (0 at the end), or -1 with carry set.
int read_handle(std::uint16_t handle, std::span<std::uint8_t> bytes);

// Function 06h with DL below FFh: direct console output of one character to standard output.
void direct_console_output(std::uint8_t character);

// Function 44h subfunction 00h: the device information word of a handle. Bit 7 set for a device;
// then bit 0 console input, bit 1 console output, bit 2 null device.
std::uint16_t device_information(std::uint16_t handle);
constexpr std::uint16_t device_bit = 0x0080;
constexpr std::uint16_t console_input_bit = 0x0001;
constexpr std::uint16_t console_output_bit = 0x0002;
constexpr std::uint16_t null_device_bit = 0x0004;

// Function 33h subfunctions 00h and 01h: Ctrl-Break checking state (0 off, 1 on).
std::uint8_t get_break_state();
void set_break_state(std::uint8_t state);

// Function 0Ch with AL = 07h: flushes the type-ahead buffer, then reads one character without echo.
std::uint8_t flush_and_read_key();

// Function 4Ah: resizes the program's memory block (from its PSP) to `paragraphs`. On failure
// (carry set, error 8) `largest` is the most the block can have.
struct ResizeResult {
  bool ok = false;
  std::uint16_t largest = 0;
};
ResizeResult resize_memory_block(std::uint16_t paragraphs);

// Function 0Dh: disk reset, writing back DOS's buffers.
void disk_reset();

// Interrupt 20h: DOS 1's program end, with return code 0.
[[noreturn]] void terminate_old();

// Function 4Ch: ends the program with the return code.
[[noreturn]] void terminate(std::uint8_t return_code);

}  // namespace dos
