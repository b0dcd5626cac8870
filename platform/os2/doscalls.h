#pragma once
// The stand-in OS/2 1.x DOSCALLS the run time uses, with their names, arguments and result codes
// (0 for success).

#include <cstdint>

#include "platform/host/fault_traps.h"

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
constexpr std::uint16_t DEVICE_STANDARD_INPUT = 0x0001;
constexpr std::uint16_t DEVICE_STANDARD_OUTPUT = 0x0002;
constexpr std::uint16_t DEVICE_NULL = 0x0004;
std::uint16_t DosQHandType(std::uint16_t handle, std::uint16_t* type, std::uint16_t* attribute);

std::uint16_t DosSleep(std::uint32_t milliseconds);
// The frequency must lie in 37-32767 Hz.
constexpr std::uint16_t ERROR_INVALID_FREQUENCY = 395;
std::uint16_t DosBeep(std::uint16_t frequency, std::uint16_t duration);
// Item 3: whether a coprocessor is installed (one byte); the stand-in answers no other item.
constexpr std::uint16_t DEVCONFIG_COPROCESSOR = 3;
std::uint16_t DosDevConfig(void* information, std::uint16_t item, std::uint16_t reserved);
std::uint16_t DosGetVersion(std::uint16_t* version);
// An executable alias of a data segment, and freeing it (or any segment) again.
constexpr std::uint16_t ERROR_ACCESS_DENIED = 5;
std::uint16_t DosCreateCSAlias(std::uint16_t data_selector, std::uint16_t* code_selector);
std::uint16_t DosFreeSeg(std::uint16_t selector);
// 0 real mode, 1 protected mode.
constexpr std::uint8_t MACHINE_MODE_PROTECTED = 1;
std::uint16_t DosGetMachineMode(std::uint8_t* mode);

// Changes the size of a segment; 0 means 65,536 bytes.
std::uint16_t DosReallocSeg(std::uint16_t size, std::uint16_t selector);
// The selectors of the global and the local information segment.
std::uint16_t DosGetInfoSeg(std::uint16_t* global_selector, std::uint16_t* local_selector);
// 1: hard errors are shown in the system's pop-up; 0: they come back to the caller as result codes.
std::uint16_t DosError(std::uint16_t flag);

// Devices (devices.cpp). DosOpen opens an existing device by name ("KBD$" is the only one); the
// handle serves DosDevIOCtl until DosClose. Category 4 function 0x77 answers the keyboard type: three
// words, the first non-zero for an enhanced keyboard.
constexpr std::uint16_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::uint16_t ERROR_INVALID_PARAMETER = 87;
constexpr std::uint16_t ERROR_OPEN_FAILED = 110;
constexpr std::uint16_t IOCTL_KEYBOARD = 4;
constexpr std::uint16_t KBD_GETKEYBDTYPE = 0x77;
std::uint16_t DosOpen(const char* name, std::uint16_t* handle, std::uint16_t* action,
                      std::uint32_t size, std::uint16_t attribute, std::uint16_t open_flag,
                      std::uint16_t open_mode, std::uint32_t reserved);
std::uint16_t DosDevIOCtl(void* data, void* parameters, std::uint16_t function,
                          std::uint16_t category, std::uint16_t handle);
std::uint16_t DosClose(std::uint16_t handle);

// Signals: 1 Ctrl-C, 4 Ctrl-Break; action 1 ignores the signal. The previous handler and action are
// returned where asked for.
constexpr std::uint16_t SIG_CTRLC = 1;
constexpr std::uint16_t SIG_CTRLBREAK = 4;
constexpr std::uint16_t SIGA_IGNORE = 1;
using SignalHandler = void (*)(std::uint16_t signal, std::uint16_t argument);
std::uint16_t DosSetSigHandler(SignalHandler handler, SignalHandler* previous,
                               std::uint16_t* previous_action, std::uint16_t action,
                               std::uint16_t signal);

// Action 1: all threads of the process.
constexpr std::uint16_t EXIT_ALL_THREADS = 1;
[[noreturn]] void DosExit(std::uint16_t action, std::uint16_t result);

}  // namespace os2

namespace os2 {

// DosSetVec for the processor exceptions that reach the host's traps: vector 16, the coprocessor
// error, and vector 0, the divide error; vector 4 (overflow) is kept, but the x86-64 host never
// raises it. For vector 16 the handler runs at the exception (in signal context) and may resume the
// faulting instruction or divert the thread to `divert_to`, which never returns. A divide error
// cannot be resumed: the thread is diverted at once, and the handler runs there before `divert_to`.
// A null handler puts the system's own back. The handler gets the host's trap record: the x87's
// status, control word and opcode, and the faulting instruction (a divide error has the address
// alone).
using ExceptionContext = host::FpuFault;
using ExceptionAction = host::FaultAction;
using ExceptionHandler = host::FpuFaultHandler;
constexpr std::uint16_t VECTOR_DIVIDE_ERROR = 0;
constexpr std::uint16_t VECTOR_OVERFLOW = 4;
constexpr std::uint16_t VECTOR_COPROCESSOR_ERROR = 16;
// The stand-in takes no other vector.
constexpr std::uint16_t ERROR_INVALID_VECTOR = 421;
std::uint16_t DosSetVec(std::uint16_t vector, ExceptionHandler handler, void (*divert_to)());

}  // namespace os2
