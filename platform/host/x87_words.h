// The x87's control and status words, field by field, and its special encodings: the processor's
// own layout, which the coprocessor's side, the software x87 and the traps all read. Constants
// only, so that any layer may include it.
#pragma once

#include <cstdint>

namespace x87_words {

// The status word.
namespace status {
inline constexpr std::uint16_t invalid = 0x0001;      // IE
inline constexpr std::uint16_t denormal = 0x0002;     // DE
inline constexpr std::uint16_t zero_divide = 0x0004;  // ZE
inline constexpr std::uint16_t overflow = 0x0008;     // OE
inline constexpr std::uint16_t underflow = 0x0010;    // UE
inline constexpr std::uint16_t precision = 0x0020;    // PE
inline constexpr std::uint16_t exceptions = 0x003F;   // the six flags above
inline constexpr std::uint16_t stack_fault = 0x0040;  // SF, with IE; C1 tells full from empty
inline constexpr std::uint16_t error_summary = 0x0080;
inline constexpr std::uint16_t c0 = 0x0100;
inline constexpr std::uint16_t c1 = 0x0200;
inline constexpr std::uint16_t c2 = 0x0400;
inline constexpr std::uint16_t top = 0x3800;
inline constexpr std::uint16_t c3 = 0x4000;
inline constexpr std::uint16_t busy = 0x8000;
inline constexpr std::uint16_t condition = c0 | c1 | c2 | c3;
// What FNCLEX clears: the flags, the summary and busy.
inline constexpr std::uint16_t cleared_by_fnclex = exceptions | stack_fault | error_summary | busy;
inline constexpr int precision_shift = 5;
inline constexpr int c1_shift = 9;

// FXAM's class in C3 C2 C0 (C1 is the sign).
inline constexpr std::uint16_t class_bits = c3 | c2 | c0;
inline constexpr std::uint16_t class_unsupported = 0;
inline constexpr std::uint16_t class_nan = c0;
inline constexpr std::uint16_t class_normal = c2;
inline constexpr std::uint16_t class_infinity = c2 | c0;
inline constexpr std::uint16_t class_zero = c3;
inline constexpr std::uint16_t class_empty = c3 | c0;
inline constexpr std::uint16_t class_denormal = c3 | c2;
}  // namespace status

// The control word: a set mask bit masks the status word's flag in the same place.
namespace control {
inline constexpr std::uint16_t invalid_mask = status::invalid;
inline constexpr std::uint16_t denormal_mask = status::denormal;
inline constexpr std::uint16_t zero_divide_mask = status::zero_divide;
inline constexpr std::uint16_t overflow_mask = status::overflow;
inline constexpr std::uint16_t underflow_mask = status::underflow;
inline constexpr std::uint16_t precision_mask = status::precision;
inline constexpr std::uint16_t masks = status::exceptions;
inline constexpr std::uint16_t low_byte = 0x00FF;

// Precision control, bits 8-9: 24, 53 or 64 significand bits (the reserved 01 acts as 64).
inline constexpr std::uint16_t precision_field = 0x0300;
inline constexpr std::uint16_t precision_24 = 0x0000;
inline constexpr std::uint16_t precision_53 = 0x0200;
inline constexpr std::uint16_t precision_64 = 0x0300;
inline constexpr std::uint16_t precision_high_bit = 0x0200;
inline constexpr std::uint16_t precision_low_bit = 0x0100;

// Rounding control, bits 10-11.
inline constexpr std::uint16_t rounding_field = 0x0C00;
inline constexpr int rounding_shift = 10;
inline constexpr std::uint16_t nearest = 0x0000;
inline constexpr std::uint16_t down = 0x0400;
inline constexpr std::uint16_t up = 0x0800;
inline constexpr std::uint16_t toward_zero = 0x0C00;

// Infinity control, bit 12: set for affine infinity, clear for projective.
inline constexpr std::uint16_t affine = 0x1000;

// The word FNINIT leaves: every exception masked, 64 bits, nearest, projective.
inline constexpr std::uint16_t initial = masks | 0x0040 | precision_64;
}  // namespace control

// The working format's encodings in the two halves of a register: the significand and the
// sign-and-exponent word.
inline constexpr std::uint16_t sign_bit = 0x8000;
inline constexpr std::uint16_t exponent_mask = 0x7FFF;
inline constexpr int exponent_bias = 16383;
inline constexpr std::uint64_t integer_bit = 0x8000000000000000;
inline constexpr std::uint64_t quiet_bit = 0x4000000000000000;
// The default NaN ("indefinite"): negative, exponent all ones, integer and top fraction bit set.
inline constexpr std::uint64_t indefinite_significand = integer_bit | quiet_bit;
inline constexpr std::uint16_t indefinite_sign_exponent = sign_bit | exponent_mask;
// Positive infinity: exponent all ones, the integer bit alone.
inline constexpr std::uint64_t infinity_significand = integer_bit;
inline constexpr std::uint16_t infinity_sign_exponent = exponent_mask;

// The control word the run time keeps: the denormal, underflow and precision exceptions masked,
// 64-bit precision, nearest, affine infinity.
inline constexpr std::uint16_t run_time_control_word =
    control::affine | control::precision_64 | control::nearest | control::denormal_mask |
    control::underflow_mask | control::precision_mask;
static_assert(run_time_control_word == 0x1332);

}  // namespace x87_words
