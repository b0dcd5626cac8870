#pragma once
// The emulator path: the same operations as HardwareFpu, each carried out by the software x87 every
// time, under the emulator's own control word and flags. An exception that the control word leaves
// unmasked is reported at once, from the operation that raised it, and its (masked) result is never
// used. The flags that decide a report are the x87's under words that mask underflow and denormal
// operands, as the run time's do (0x1332, pow's 0x133A); with underflow unmasked the x87 would also
// report an exact tiny result, which the emulator does not.

#include <bit>
#include <cstdint>

#include "runtime/fp/emulator/emulator.h"
#include "runtime/fp/fp_support.h"

namespace rt::fp {

struct EmulatedFpu {
  using Value = emu::Extended;

  // Changing the control word or clearing the flags costs no more than any other operation here.
  static constexpr bool cheap_control = true;

  [[gnu::always_inline]] static void check(bool square_root = false) {
    const emu::Environment& env = emulator_environment;
    // Denormal operands are handled inside: the result is already the normalised one.
    constexpr std::uint16_t reported = emu::flag::exceptions & ~emu::flag::denormal;
    // The mask first: it changes only with the control word, so one value serves every check.
    const auto unmasked_flags = static_cast<std::uint16_t>(~env.control & reported);
    if ((env.status & unmasked_flags) != 0) [[unlikely]] {
      report_emulated_exception(env.status, square_root);
    }
  }

  // A normal single loads exactly and raises nothing: only the others can need a report.
  [[gnu::always_inline]] static Value load(const float& single) {
    const auto bits = std::bit_cast<std::uint32_t>(single);
    const std::uint32_t field = (bits >> 23) & 0xFF;
    if (field - 1 < 0xFE) [[likely]] return emu::load_single(emulator_environment, bits);
    const Value r = emu::load_single(emulator_environment, bits);
    check();
    return r;
  }
  [[gnu::always_inline]] static Value load(const volatile float& single) {
    return load(const_cast<const float&>(single));
  }
  [[gnu::always_inline]] static void store(float& single, Value v) {
    const std::uint32_t bits = emu::store_single(emulator_environment, v);
    check();
    single = std::bit_cast<float>(bits);
  }
  [[gnu::always_inline]] static void store(volatile float& single, Value v) {
    const std::uint32_t bits = emu::store_single(emulator_environment, v);
    check();
    single = std::bit_cast<float>(bits);
  }
  [[gnu::always_inline]] static Value one() { return emu::one(emulator_environment); }
  [[gnu::always_inline]] static Value zero() { return Value{0, 0}; }
  [[gnu::always_inline]] static Value add(Value a, Value b) {
    const Value r = emu::add(emulator_environment, a, b);
    check();
    return r;
  }
  [[gnu::always_inline]] static Value subtract(Value a, Value b) {
    const Value r = emu::subtract(emulator_environment, a, b);
    check();
    return r;
  }
  [[gnu::always_inline]] static Value multiply(Value a, Value b) {
    const Value r = emu::multiply(emulator_environment, a, b);
    check();
    return r;
  }
  [[gnu::always_inline]] static Value divide(Value a, Value b) {
    const Value r = emu::divide(emulator_environment, a, b);
    check();
    return r;
  }
  [[gnu::always_inline]] static Value square_root(Value x) {
    const Value r = emu::square_root(emulator_environment, x);
    check(true);
    return r;
  }
  [[gnu::always_inline]] static Value absolute(Value x) {
    return emu::absolute(emulator_environment, x);
  }
  [[gnu::always_inline]] static Value negate(Value x) { return emu::negate(emulator_environment, x); }
  // y × log2(x)
  [[gnu::always_inline]] static Value y_log2_x(Value x, Value y) {
    const Value r = emu::y_log2_x(emulator_environment, x, y);
    check();
    return r;
  }
  [[gnu::always_inline]] static Value round_to_integer(Value x) {
    const Value r = emu::round_to_integer(emulator_environment, x);
    check();
    return r;
  }
  // 2^x - 1 for |x| <= 1
  [[gnu::always_inline]] static Value exp2_minus_1(Value x) {
    const Value r = emu::exp2_minus_1(emulator_environment, x);
    check();
    return r;
  }
  // x × 2^trunc(n)
  [[gnu::always_inline]] static Value scale(Value x, Value n) {
    const Value r = emu::scale(emulator_environment, x, n);
    check();
    return r;
  }
  // The status word after FXAM: C3 C2 C0 give the class, C1 the sign.
  [[gnu::always_inline]] static std::uint16_t examine(Value x) {
    emu::examine(emulator_environment, x);
    return emulator_environment.status;
  }
  // The status word after FCOM of a with b.
  [[gnu::always_inline]] static std::uint16_t compare(Value a, Value b) {
    emu::compare(emulator_environment, a, b);
    check();
    return emulator_environment.status;
  }
  // a < b and a == b as the ordered comparison gives them (unordered: false).
  [[gnu::always_inline]] static bool less(Value a, Value b) {
    const std::uint16_t status = compare(a, b);
    return (status & (emu::flag::c0 | emu::flag::c3)) == emu::flag::c0;
  }
  [[gnu::always_inline]] static bool equal(Value a, Value b) {
    const std::uint16_t status = compare(a, b);
    return (status & (emu::flag::c3 | emu::flag::c2)) == emu::flag::c3;
  }
  // x < 1/2, for x not a NaN, by its sign and exponent; nothing raised, the condition codes kept.
  [[gnu::always_inline]] static bool below_half(Value x) {
    constexpr std::uint16_t half_sign_exponent = emu::extended_bias - 1;
    return x.sign_exponent < half_sign_exponent || emu::is_negative(x);
  }
  [[gnu::always_inline]] static std::uint16_t control_word() { return emulator_environment.control; }
  [[gnu::always_inline]] static void set_control_word(std::uint16_t cw) {
    emulator_environment.control = cw;
  }
  [[gnu::always_inline]] static void clear_exceptions() {
    emulator_environment.status &= static_cast<std::uint16_t>(~emu::flag::cleared_by_fnclex);
  }
  [[gnu::always_inline]] static std::uint16_t status_word() { return emulator_environment.status; }

  // Every exception has been reported by the operation that raised it: nothing waits.
  [[gnu::always_inline]] static void wait() {}

  static void bits(Value v, std::uint64_t& significand, std::uint16_t& sign_exponent) {
    significand = v.significand;
    sign_exponent = v.sign_exponent;
  }
  static Value from_bits(std::uint64_t significand, std::uint16_t sign_exponent) {
    return Value{significand, sign_exponent};
  }
};

}  // namespace rt::fp
