#pragma once
// The coprocessor path: every operation of the working format is one x87 instruction in an asm
// statement, with its operands in x87 registers, so that nothing is left to the compiler's SSE code
// (whose exceptions are masked) or to libm.

#include <cstdint>

#include "runtime/fp/fp_support.h"

namespace rt::fp {

struct HardwareFpu {
  using Value = long double;

  // FLDCW that changes the masks and FNCLEX with flags set each cost about two raw passes here.
  static constexpr bool cheap_control = false;

  static Value load(const float& single) {
    Value r;
    asm volatile("flds %1" : "=t"(r) : "m"(single));
    return r;
  }
  static Value load(const volatile float& single) { return load(const_cast<const float&>(single)); }
  static void store(float& single, Value v) { asm volatile("fstps %0" : "=m"(single) : "t"(v) : "st"); }
  static void store(volatile float& single, Value v) { store(const_cast<float&>(single), v); }
  static Value one() {
    Value r;
    asm volatile("fld1" : "=t"(r));
    return r;
  }
  static Value add(Value a, Value b) {
    Value r;
    asm volatile("faddp" : "=t"(r) : "0"(b), "u"(a) : "st(1)");
    return r;
  }
  // a - b, in place of a, with b left where it was (it is often still needed, and taken by
  // reference so that it is not copied).
  static Value subtract(Value a, Value& b) {
    asm volatile("fsub %%st(1), %%st" : "+t"(a), "+u"(b));
    return a;
  }
  static Value subtract(Value a, Value&& b) { return subtract(a, b); }
  static Value multiply(Value a, Value b) {
    Value r;
    asm volatile("fmulp" : "=t"(r) : "0"(b), "u"(a) : "st(1)");
    return r;
  }
  static Value divide(Value a, Value b) {
    Value r;
    asm volatile("fdivrp" : "=t"(r) : "0"(b), "u"(a) : "st(1)");
    return r;
  }
  static Value square_root(Value x) {
    asm volatile("fsqrt" : "+t"(x));
    return x;
  }
  static Value absolute(Value x) {
    asm volatile("fabs" : "+t"(x));
    return x;
  }
  static Value negate(Value x) {
    asm volatile("fchs" : "+t"(x));
    return x;
  }
  // y × log2(x)
  static Value y_log2_x(Value x, Value y) {
    Value r;
    asm volatile("fyl2x" : "=t"(r) : "0"(x), "u"(y) : "st(1)");
    return r;
  }
  static Value round_to_integer(Value x) {
    asm volatile("frndint" : "+t"(x));
    return x;
  }
  // 2^x - 1 for |x| <= 1
  static Value exp2_minus_1(Value x) {
    asm volatile("f2xm1" : "+t"(x));
    return x;
  }
  // x × 2^trunc(n)
  static Value scale(Value x, Value n) {
    Value r;
    asm volatile("fscale" : "=t"(r) : "0"(x), "u"(n));
    return r;
  }
  // The x87 status word after FXAM: C3 C2 C0 give the class, C1 the sign. Taken in place, so that
  // the value is brought to the top rather than copied there.
  static std::uint16_t examine(Value& x) {
    std::uint16_t status;
    asm volatile("fxam\n\tfnstsw %0" : "=a"(status), "+t"(x));
    return status;
  }
  // The status word after FCOM of a with b: C3 C2 C0 = 000 for a > b, 001 for a < b, 100 equal.
  static std::uint16_t compare(Value a, Value b) {
    std::uint16_t status;
    asm volatile("fcom %%st(1)\n\tfnstsw %0" : "=a"(status) : "t"(a), "u"(b));
    return status;
  }
  // a < b and a == b by FCOMIP, which sets the processor's flags directly (unordered: false). b,
  // usually a constant loaded for the purpose, is on top and popped; a stays.
  static bool less(Value&& a, Value b) {
    bool above;  // b above a
    asm volatile("fcomip %%st(1), %%st" : "=@cca"(above) : "t"(b), "u"(a) : "st");
    return above;
  }
  static bool equal(Value&& a, Value b) {
    bool zero_flag;
    bool parity;
    asm volatile("fcomip %%st(1), %%st"
                 : "=@ccz"(zero_flag), "=@ccp"(parity)
                 : "t"(b), "u"(a)
                 : "st");
    return zero_flag && !parity;
  }
  // The same for a value still needed: compared in place on top, b dropped after.
  static bool less(Value& a, Value b) {
    bool below;  // also set when unordered, with parity
    bool parity;
    asm volatile("fcomi %%st(1), %%st" : "=@ccb"(below), "=@ccp"(parity), "+t"(a) : "u"(b));
    return below && !parity;
  }
  static bool equal(Value& a, Value b) {
    bool zero_flag;
    bool parity;
    asm volatile("fcomi %%st(1), %%st" : "=@ccz"(zero_flag), "=@ccp"(parity), "+t"(a) : "u"(b));
    return zero_flag && !parity;
  }
  // x < 1/2, for x not a NaN: compared in place, nothing raised.
  static bool below_half(Value& x) {
    static const float half = 0.5f;
    return less(x, load(half));
  }
  static Value zero() {
    Value r;
    asm volatile("fldz" : "=t"(r));
    return r;
  }
  static std::uint16_t control_word() {
    std::uint16_t cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
  }
  static void set_control_word(std::uint16_t cw) { asm volatile("fldcw %0" : : "m"(cw)); }
  static void clear_exceptions() { asm volatile("fnclex"); }
  static std::uint16_t status_word() {
    std::uint16_t status;
    asm volatile("fnstsw %0" : "=a"(status));
    return status;
  }

  // A standalone wait: lets a pending exception be delivered.
  static void wait() {
    asm volatile("fwait");
    if (pending_code.load(std::memory_order_relaxed) != 0) [[unlikely]] {
      deliver_pending_code();
    }
  }

  static void bits(Value v, std::uint64_t& significand, std::uint16_t& sign_exponent) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&v);
    significand = 0;
    for (int i = 7; i >= 0; --i) significand = (significand << 8) | p[i];
    sign_exponent = static_cast<std::uint16_t>(p[8] | (p[9] << 8));
  }
  static Value from_bits(std::uint64_t significand, std::uint16_t sign_exponent) {
    Value v = 0;
    unsigned char* p = reinterpret_cast<unsigned char*>(&v);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(significand >> (8 * i));
    p[8] = static_cast<unsigned char>(sign_exponent);
    p[9] = static_cast<unsigned char>(sign_exponent >> 8);
    return v;
  }
};

}  // namespace rt::fp
