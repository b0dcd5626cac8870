#include "platform/dos/interrupts.h"

#include <array>

#include "platform/dos/hardware.h"
#include "platform/host/x87_words.h"

namespace dos {
namespace {

NmiHandler nmi_handler = nullptr;
TrapHandler divide_handler = nullptr;
TrapHandler overflow_handler = nullptr;
CriticalErrorHandler critical_handler = nullptr;
std::uintptr_t divide_address = 0;
std::array<std::uint32_t, 256> vector_table{};
std::uint8_t pic_mask = 0;

host::FaultAction on_fpu_fault(const host::FpuFault& fault) {
  // Without the coprocessor's error-summary bit the interrupt is not its error: it goes to what the
  // vector held before, which here is the BIOS's return.
  if (nmi_handler == nullptr || !(fault.status & x87_words::status::error_summary)) {
    return host::FaultAction::resume;
  }
  return nmi_handler(fault);
}

// Runs on the interrupted thread's stack, out of signal context, as the interrupt's handler would.
void on_divide_error() { divide_handler(divide_address); }

}  // namespace

void set_coprocessor_error_vector(NmiHandler handler, void (*divert_to)()) {
  nmi_handler = handler;
  host::set_fpu_fault_handler(on_fpu_fault, divert_to);
}

void restore_coprocessor_error_vector() {
  nmi_handler = nullptr;
  host::set_fpu_fault_handler(nullptr, nullptr);
}

TrapHandler get_divide_error_vector() { return divide_handler; }

void set_divide_error_vector(TrapHandler handler) {
  divide_handler = handler;
  if (handler != nullptr) {
    host::set_integer_divide_handler(on_divide_error, &divide_address);
  } else {
    host::set_integer_divide_handler(nullptr, nullptr);
  }
}

// The x86-64 host has no overflow interrupt (INTO does not exist in 64-bit mode): the vector is kept
// and restored, and never taken.
TrapHandler get_overflow_vector() { return overflow_handler; }
void set_overflow_vector(TrapHandler handler) { overflow_handler = handler; }

CriticalErrorHandler get_critical_error_vector() { return critical_handler; }
void set_critical_error_vector(CriticalErrorHandler handler) { critical_handler = handler; }

CriticalAction critical_error(const CriticalError& error) {
  if (critical_handler == nullptr) return CriticalAction::fail;
  return critical_handler(error);
}

std::uint32_t get_vector(std::uint8_t number) { return vector_table[number]; }
void set_vector(std::uint8_t number, std::uint32_t far_pointer) { vector_table[number] = far_pointer; }

std::uint8_t read_pic_mask() { return pic_mask; }
void write_pic_mask(std::uint8_t mask) { pic_mask = mask; }

void reset_interrupts() {
  vector_table.fill(0);
  // The BIOS's timer and keyboard interrupts, and its dummy return for the timer tick.
  vector_table[0x08] = 0xF000FEA5;
  vector_table[0x09] = 0xF000E987;
  vector_table[0x1C] = 0xF000FF53;
  pic_mask = machine().pic_mask_at_boot;
  divide_handler = nullptr;
  overflow_handler = nullptr;
  critical_handler = nullptr;
}

}  // namespace dos
