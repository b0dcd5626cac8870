#pragma once
// pow(b, y) in the working format, written once over the arithmetic path (the coprocessor or the
// emulator), so that both paths follow the same case table and the same main path.

#include <cstdint>

#include "runtime/termination.h"

namespace rt::fp {

enum class OperandClass { finite = 0, zero = 1, not_a_number = 2, infinite = 3 };

// The class from FXAM's condition codes; a denormal counts as zero, an empty register or an
// unsupported encoding as not-a-number.
inline OperandClass operand_class(std::uint16_t status) {
  const bool c0 = status & 0x0100, c2 = status & 0x0400, c3 = status & 0x4000;
  if (!c3 && c2 && !c0) return OperandClass::finite;
  if (!c3 && c2 && c0) return OperandClass::infinite;
  if (c3 && !c0) return OperandClass::zero;  // zero (100) or denormal (110)
  return OperandClass::not_a_number;         // NaN, unsupported, empty
}
inline bool examined_negative(std::uint16_t status) { return status & 0x0200; }

template <class Fpu>
typename Fpu::Value pow(typename Fpu::Value b, typename Fpu::Value y) {
  using Value = typename Fpu::Value;
  enum class Condition { none, domain, singularity, overflow };

  const std::uint16_t saved = Fpu::control_word();
  const auto working = static_cast<std::uint16_t>(((saved & 0xFF) | 0x38) | 0x1300);
  // Under 0x1332 the working word differs only in masking overflow. On the coprocessor, loading a
  // control word that changes the masks costs more than the whole power, so there it is loaded only
  // where a step could overflow (or where the saved word differs in more than that); results are
  // the same. The emulator loads it always.
  bool working_loaded = false;
  auto use_working_word = [&] {
    if (!working_loaded) {
      Fpu::set_control_word(working);
      working_loaded = true;
    }
  };
  if (Fpu::cheap_control || (saved & 0xFF30) != 0x1330) use_working_word();
  Condition condition = Condition::none;

  const std::uint16_t y_status = Fpu::examine(y);
  const std::uint16_t b_status = Fpu::examine(b);
  const OperandClass y_class = operand_class(y_status);
  const OperandClass b_class = operand_class(b_status);
  const bool y_negative = examined_negative(y_status);
  const bool b_negative = examined_negative(b_status);

  auto indefinite = [] { return Fpu::from_bits(0xC000000000000000ull, 0xFFFF); };
  auto infinity = [] { return Fpu::from_bits(0x8000000000000000ull, 0x7FFF); };

  Value r;
  if (b_class == OperandClass::finite && y_class == OperandClass::finite) [[likely]] {
    bool odd = false;
    if (b_negative) {
      std::uint64_t significand;
      std::uint16_t sign_exponent;
      Fpu::bits(y, significand, sign_exponent);
      const int e = (sign_exponent & 0x7FFF) - 16383;
      const bool integer = e >= 0 && e <= 63 && (e == 63 || (significand << (e + 1)) == 0);
      if (!integer) {
        use_working_word();
        r = indefinite();
        condition = Condition::domain;
        goto done;
      }
      odd = e == 63 ? (significand & 1) : ((significand >> (63 - e)) & 1);
      b = Fpu::absolute(b);
    }
    {
      // Below 2^127 in magnitude, y × log2(b) cannot overflow.
      static const float product_safe = 0x1p127f;
      if (!Fpu::less(Fpu::absolute(y), Fpu::load(product_safe))) use_working_word();
      const Value x = Fpu::y_log2_x(b, y);
      const Value magnitude = Fpu::absolute(x);
      // Below 16000 in magnitude, 2^x stays within the working format's normal range.
      static const float scale_safe = 16000.0f;
      if (!Fpu::less(magnitude, Fpu::load(scale_safe))) {
        use_working_word();
        static const float limit = 32767.5f;
        if (!Fpu::less(magnitude, Fpu::load(limit))) {
          if (Fpu::less(x, Fpu::zero())) {
            r = Fpu::zero();
          } else {
            r = infinity();
            condition = Condition::overflow;
          }
          goto done;
        }
      }
      const Value n = Fpu::round_to_integer(x);
      const Value f = Fpu::subtract(x, n);
      const bool f_negative = Fpu::less(f, Fpu::zero());
      r = Fpu::add(Fpu::exp2_minus_1(Fpu::absolute(f)), Fpu::one());
      if (f_negative) r = Fpu::divide(Fpu::one(), r);
      if (!Fpu::equal(n, Fpu::zero())) r = Fpu::scale(r, n);
      if (odd) r = Fpu::negate(r);
    }
  } else {
    use_working_word();
    const bool projective = !(saved & 0x1000);
    const bool infinite_operand =
        b_class == OperandClass::infinite || y_class == OperandClass::infinite;
    if (b_class == OperandClass::not_a_number) {
      r = y_class == OperandClass::not_a_number ? Fpu::add(b, y) : b;
      condition = Condition::domain;
    } else if (y_class == OperandClass::not_a_number) {
      r = y;
      condition = Condition::domain;
    } else if (projective && infinite_operand) {
      r = indefinite();
      condition = Condition::domain;
    } else if (y_class == OperandClass::zero) {
      if (b_class == OperandClass::infinite) {
        r = indefinite();
        condition = Condition::domain;
      } else {
        r = Fpu::one();
      }
    } else if (b_class == OperandClass::zero) {
      // y finite or infinite, nonzero
      if (!y_negative) {
        r = Fpu::zero();
      } else {
        r = infinity();
        condition = Condition::singularity;
      }
    } else if (b_negative) {
      // b = -inf with y finite or infinite, or b finite negative with y infinite
      r = indefinite();
      condition = Condition::domain;
    } else if (!y_negative) {
      // b = +inf, or b finite positive with y = +inf
      r = infinity();
      condition = Condition::overflow;
    } else {
      r = Fpu::zero();
    }
  }
done:
  // The flags raised meanwhile are cleared. On the coprocessor, FNCLEX with flags set costs more
  // than twice a whole pass, so there only a flag that the saved word leaves unmasked (which would
  // be delivered late) is cleared, and the masked ones stay, unseen.
  if (Fpu::cheap_control || (Fpu::status_word() & ~saved & 0x3F)) Fpu::clear_exceptions();
  if (working_loaded) Fpu::set_control_word(saved);
  switch (condition) {
    case Condition::none:
      break;
    case Condition::domain:
      if (!(saved & 0x01)) run_error(5);
      break;
    case Condition::singularity:
      if (!(saved & 0x08)) run_error(5);
      break;
    case Condition::overflow:
      if (!(saved & 0x08)) run_error(6);
      break;
  }
  return r;
}

}  // namespace rt::fp
