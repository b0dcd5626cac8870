#include "runtime/fp/exception_codes.h"

#include "runtime/fp/emulator/environment.h"
#include "runtime/fp/fp_errors.h"

namespace rt::fp {

std::atomic<std::uint8_t> pending_code{0};

namespace {

bool is_square_root(std::uint16_t opcode) { return opcode == 0x1FA; }

// Picks one code by priority among the flags to report (the status word's bits, emu::flag).
std::uint8_t pick_code(std::uint16_t flags, bool square_root) {
  if (flags == 0) return 0;
  if ((flags & emu::flag::invalid) && square_root) return square_root_of_negative;
  if (flags & emu::flag::invalid) return invalid_operation;
  if (flags & emu::flag::zero_divide) return zero_divide;
  if (flags & emu::flag::overflow) return overflow;
  if (flags & emu::flag::underflow) return underflow;
  if (flags & emu::flag::precision) return precision;
  return other_condition;
}

// FLD m32 (D9 /0), FLD m64 (DD /0) and FLD st(i) (D9 C0+i).
bool is_load(std::uint16_t opcode) {
  const std::uint16_t first = opcode >> 8;
  const std::uint16_t modrm = opcode & 0xFF;
  const bool memory = (modrm >> 6) != 3;
  const bool reg_field_zero = ((modrm >> 3) & 7) == 0;
  if ((first == 1 || first == 5) && memory && reg_field_zero) return true;
  return first == 1 && (modrm & 0xF8) == 0xC0;
}

}  // namespace

std::uint8_t code_for_fault(std::uint16_t status, std::uint16_t control, std::uint16_t opcode) {
  const std::uint16_t exceptions = emu::flag::exceptions;
  std::uint16_t flags = status & exceptions & ~(control & exceptions);
  flags &= ~emu::flag::denormal;  // denormal operands are handled inside: the result is normalised
  if ((flags & emu::flag::invalid) && (status & emu::flag::stack_fault)) {
    return (status & emu::flag::c1) ? stack_full : stack_empty;
  }
  if ((flags & emu::flag::invalid) && is_load(opcode)) flags &= ~emu::flag::invalid;
  return pick_code(flags, is_square_root(opcode));
}

std::uint8_t code_for_flags(std::uint16_t status, std::uint16_t control, bool square_root) {
  const std::uint16_t exceptions = emu::flag::exceptions;
  const auto flags = static_cast<std::uint16_t>(status & exceptions & ~(control & exceptions) &
                                                ~emu::flag::denormal);
  return pick_code(flags, square_root);
}

std::uint16_t error_number_for(std::uint8_t code) {
  constexpr std::uint16_t overflow_error = error::overflow;
  constexpr std::uint16_t illegal_call = error::illegal_function_call;
  // Indexed by code - 0x81.
  constexpr std::uint16_t errors[11] = {
      overflow_error, illegal_call, error::division_by_zero, overflow_error,
      overflow_error, illegal_call, illegal_call,            illegal_call,
      overflow_error, illegal_call, illegal_call};
  if (code < invalid_operation || code > stack_empty) return illegal_call;
  return errors[code - invalid_operation];
}

void fp_error_handler(std::uint8_t code, std::uintptr_t fault_address) {
  report_run_time_error(error_number_for(code), fault_address);
}

__attribute__((noinline)) void deliver_pending_code() {
  const std::uint8_t code = pending_code.exchange(0);
  fp_error_handler(code, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
}

}  // namespace rt::fp
