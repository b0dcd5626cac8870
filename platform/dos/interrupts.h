#pragma once
// The stand-in's interrupt vectors. The table holds far pointers, as at 0000:0000; a vector whose
// handler is one of the program's routines also names that routine, which the stand-in calls when the
// interrupt happens: the non-maskable interrupt (vector 2), by which the coprocessor signals its
// errors, and the divide error (vector 0) reach the host's processor traps; DOS calls the critical-
// error vector (24h). Set through DOS function 25h, read back with 35h.

#include <cstdint>

#include "platform/host/fault_traps.h"

namespace dos {

// The coprocessor's error as the host's trap records it. Runs in the interrupt (signal) context:
// only records.
using NmiHandler = host::FpuFaultHandler;

void set_coprocessor_error_vector(NmiHandler handler, void (*divert_to)());
void restore_coprocessor_error_vector();

// Vectors 0 (divide error) and 4 (overflow): the handler never returns; `address` is the faulting
// instruction. Null is DOS's or the BIOS's own routine, which lets the host's default act.
using TrapHandler = void (*)(std::uintptr_t address);
TrapHandler get_divide_error_vector();
void set_divide_error_vector(TrapHandler handler);
TrapHandler get_overflow_vector();
void set_overflow_vector(TrapHandler handler);

// Vector 24h: DOS's critical-error call, made when a device fails during a DOS call. `error` is the
// low byte of DI (0 write-protected, 1 invalid unit, 2 not ready, ...); `disk` is clear for a
// character device. The answer is DOS's action code; a handler of the program may also not return.
struct CriticalError {
  std::uint8_t error = 0;
  bool disk = false;
};
// The error codes of a critical error that the run time tells apart.
namespace critical {
inline constexpr std::uint8_t write_protected = 0x00;
inline constexpr std::uint8_t unknown_unit = 0x01;
inline constexpr std::uint8_t not_ready = 0x02;
inline constexpr std::uint8_t unknown_media = 0x07;
inline constexpr std::uint8_t out_of_paper = 0x09;
inline constexpr std::uint8_t write_fault = 0x0A;
inline constexpr std::uint8_t sharing_violation = 0x11;
inline constexpr std::uint8_t lock_violation = 0x12;
}  // namespace critical
enum class CriticalAction : std::uint8_t { ignore = 0, retry = 1, terminate = 2, fail = 3 };
using CriticalErrorHandler = CriticalAction (*)(const CriticalError&);
CriticalErrorHandler get_critical_error_vector();
void set_critical_error_vector(CriticalErrorHandler handler);  // null: DOS's own
// DOS meets a device failure: calls the vector's handler (DOS's own answers fail).
CriticalAction critical_error(const CriticalError& error);

// Functions 35h and 25h for the vectors that hold only far pointers (the BIOS's timer, keyboard and
// user vectors): segment in the high word, offset in the low word.
std::uint32_t get_vector(std::uint8_t number);
void set_vector(std::uint8_t number, std::uint32_t far_pointer);

// The master interrupt controller's mask register (port 21h): bit n set masks request n.
std::uint8_t read_pic_mask();
void write_pic_mask(std::uint8_t mask);

// Lays the vector table and the controller out as the BIOS leaves them at boot.
void reset_interrupts();

}  // namespace dos
