#pragma once
// The stand-in OS/2 1.x DOSCALLS the run time uses, with their names, arguments and result codes
// (0 for success).

#include <cstdint>
#include <string>
#include <vector>

namespace os2 {

constexpr std::uint16_t NO_ERROR = 0;
constexpr std::uint16_t ERROR_INVALID_HANDLE = 6;
constexpr std::uint16_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr std::uint16_t ERROR_KBD_BUSY = 447;  // the keyboard subsystem cannot answer now
constexpr std::uint16_t ERROR_VIO_DETACHED = 465;

// The date and time record DosGetDateTime fills.
struct DateTime {
  std::uint8_t hours = 0;
  std::uint8_t minutes = 0;
  std::uint8_t seconds = 0;
  std::uint8_t hundredths = 0;
  std::uint8_t day = 1;
  std::uint8_t month = 1;
  std::uint16_t year = 1990;
  std::int16_t timezone = 0;
  std::uint8_t weekday = 0;
};

std::uint16_t DosGetDateTime(DateTime* date_time);
std::uint16_t DosWrite(std::uint16_t handle, const void* buffer, std::uint16_t length,
                       std::uint16_t* bytes_written);
std::uint16_t DosRead(std::uint16_t handle, void* buffer, std::uint16_t length,
                      std::uint16_t* bytes_read);

// Handle type: 0 file, 1 device, 2 pipe; device attribute bit 0 standard input, bit 1 standard
// output, bit 2 null device.
constexpr std::uint16_t HANDTYPE_FILE = 0;
constexpr std::uint16_t HANDTYPE_DEVICE = 1;
constexpr std::uint16_t HANDTYPE_PIPE = 2;
std::uint16_t DosQHandType(std::uint16_t handle, std::uint16_t* type, std::uint16_t* attribute);

std::uint16_t DosSleep(std::uint32_t milliseconds);
std::uint16_t DosBeep(std::uint16_t frequency, std::uint16_t duration);
// Item 3: whether a coprocessor is installed (one byte).
std::uint16_t DosDevConfig(void* information, std::uint16_t item, std::uint16_t reserved);
std::uint16_t DosGetVersion(std::uint16_t* version);
// An executable alias of a data segment, and freeing it (or any segment) again.
constexpr std::uint16_t ERROR_ACCESS_DENIED = 5;
std::uint16_t DosCreateCSAlias(std::uint16_t data_selector, std::uint16_t* code_selector);
std::uint16_t DosFreeSeg(std::uint16_t selector);
std::uint16_t DosGetMachineMode(std::uint8_t* mode);

// The environment segment's entries.
const std::vector<std::string>& environment();

// Action 1: all threads of the process.
[[noreturn]] void DosExit(std::uint16_t action, std::uint16_t result);

}  // namespace os2

namespace os2 {

// DosSetVec for the processor exceptions that reach the host's traps: vector 16, the coprocessor
// error. The handler runs at the exception (in signal context) and may resume the faulting
// instruction or divert the thread to `divert_to`, which never returns. A null handler puts the
// system's own back.
struct ExceptionContext {
  std::uint16_t status = 0;
  std::uint16_t control = 0;
  std::uint16_t opcode = 0;
  std::uintptr_t address = 0;
};
enum class ExceptionAction { resume, divert };
using ExceptionHandler = ExceptionAction (*)(const ExceptionContext&);
constexpr std::uint16_t VECTOR_COPROCESSOR_ERROR = 16;
std::uint16_t DosSetVec(std::uint16_t vector, ExceptionHandler handler, void (*divert_to)());

}  // namespace os2
