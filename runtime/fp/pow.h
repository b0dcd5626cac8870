#pragma once
// pow(b, y) in the working format, written once over the arithmetic path (the coprocessor or the
// emulator), so that both paths follow the same case table and the same main path.

#include <bit>
#include <cstdint>

#include "platform/host/x87_words.h"
#include "runtime/fp/fp_errors.h"

namespace rt::fp {

namespace status = x87_words::status;
namespace control = x87_words::control;

enum class OperandClass { finite = 0, zero = 1, not_a_number = 2, infinite = 3 };

// The class from FXAM's condition codes; a denormal counts as zero, an empty register or an
// unsupported encoding as not-a-number.
inline OperandClass operand_class(std::uint16_t examined) {
  const bool c0 = examined & status::c0, c2 = examined & status::c2, c3 = examined & status::c3;
  if (!c3 && c2 && !c0) return OperandClass::finite;
  if (!c3 && c2 && c0) return OperandClass::infinite;
  if (c3 && !c0) return OperandClass::zero;  // zero (100) or denormal (110)
  return OperandClass::not_a_number;         // NaN, unsupported, empty
}
inline bool examined_negative(std::uint16_t examined) { return examined & status::c1; }

namespace pow_steps {

enum class Condition { none, domain, singularity, overflow };

template <class Fpu>
struct Outcome {
  typename Fpu::Value result{};
  Condition condition = Condition::none;
};

// The saved control word and the working word (the saved low byte with overflow, underflow and
// precision masked; 64-bit precision, nearest, affine). Under 0x1332 the two differ only in the
// overflow mask. On the coprocessor an FLDCW that changes the masks costs more than the whole
// power, so there the working word is loaded only before a step that could overflow (or when the
// saved word differs in more than that): the results are the same. The emulator loads it always.
template <class Fpu>
class ControlWords {
 public:
  [[gnu::always_inline]] ControlWords() : saved_(Fpu::control_word()) {
    // The saved word's high byte (precision, rounding, infinity) and its underflow and precision
    // masks must be the working word's.
    constexpr std::uint16_t fixed = static_cast<std::uint16_t>(
        ~control::low_byte | control::underflow_mask | control::precision_mask);
    if constexpr (Fpu::cheap_control) {
      use_working();
    } else if ((saved_ & fixed) != (working_bits & fixed)) [[unlikely]] {
      use_working();
    }
  }
  // Made from the saved word only when it is loaded, so that a pass that never loads it keeps
  // nothing of it.
  [[gnu::always_inline]] void use_working() {
    if (!working_loaded_) {
      Fpu::set_control_word(
          static_cast<std::uint16_t>((saved_ & control::low_byte) | working_bits));
      working_loaded_ = true;
    }
  }
  std::uint16_t saved() const { return saved_; }

  // Clears the flags raised meanwhile and loads the saved word again. On the coprocessor, FNCLEX
  // with flags set costs more than twice a whole pass, so there only a flag that the saved word
  // leaves unmasked (it would be delivered late) is cleared, and the masked ones stay, unseen; such
  // a flag can only have been raised under the working word.
  [[gnu::always_inline]] void restore() {
    if (Fpu::cheap_control) {
      Fpu::clear_exceptions();
    } else if (working_loaded_ && (Fpu::status_word() & ~saved_ & status::exceptions)) {
      Fpu::clear_exceptions();
    }
    if (working_loaded_) Fpu::set_control_word(saved_);
  }

 private:
  // What the working word sets: overflow, underflow and precision masked, 64 bits, nearest, affine.
  static constexpr std::uint16_t working_bits =
      control::overflow_mask | control::underflow_mask | control::precision_mask |
      control::precision_64 | control::nearest | control::affine;
  std::uint16_t saved_ = 0;
  bool working_loaded_ = false;
};

template <class Fpu>
Outcome<Fpu> indefinite_domain() {
  return {Fpu::from_bits(x87_words::indefinite_significand, x87_words::indefinite_sign_exponent),
          Condition::domain};
}
template <class Fpu>
typename Fpu::Value infinity() {
  return Fpu::from_bits(x87_words::infinity_significand, x87_words::infinity_sign_exponent);
}

// What the caller knows of the main path's operands before any arithmetic: that y × log2(b)
// cannot overflow, and that it is not negative.
struct Known {
  bool product_in_range = false;
  bool product_not_negative = false;
  bool product_below_half = false;  // 0 <= y × log2(b) < 1/2
};

// The main path for b > 0 and y finite and nonzero: x = y × log2(b) split into the nearest integer
// n and f = x - n, then 2^f (through 2^|f| - 1) scaled by 2^n; `odd` negates the result.
template <class Fpu>
[[gnu::always_inline]] inline Outcome<Fpu> main_path(typename Fpu::Value b, typename Fpu::Value y,
                                                     bool odd, ControlWords<Fpu>& words,
                                                     Known known = {}) {
  using Value = typename Fpu::Value;
  // On the coprocessor the working word waits for a step that could overflow (ControlWords): below
  // 2^127 in magnitude, y × log2(b) cannot; below 16000, 2^x stays within the normal range.
  if constexpr (!Fpu::cheap_control) {
    static const float product_safe = 0x1p127f;
    if (!known.product_in_range && !Fpu::less(Fpu::absolute(y), Fpu::load(product_safe)))
        [[unlikely]] {
      words.use_working();
    }
  }
  Value x = Fpu::y_log2_x(b, y);
  // 0 <= x < 1/2: n is +0 and f is x, so that the steps below would give 2^x - 1 + 1 unscaled;
  // it is that, without them.
  if (known.product_below_half || known.product_not_negative) {
    if (known.product_below_half || Fpu::below_half(x)) [[likely]] {
      Value r = Fpu::add(Fpu::exp2_minus_1(x), Fpu::one());
      if (odd) r = Fpu::negate(r);
      return {r, Condition::none};
    }
  }
  bool beyond_limit = false;
  static const float limit = 32767.5f;
  if constexpr (!Fpu::cheap_control) {
    static const float scale_safe = 16000.0f;
    if (!Fpu::less(Fpu::absolute(x), Fpu::load(scale_safe))) [[unlikely]] {
      words.use_working();
      beyond_limit = !Fpu::less(Fpu::absolute(x), Fpu::load(limit));
    }
  } else {
    beyond_limit = !Fpu::less(Fpu::absolute(x), Fpu::load(limit));
  }
  if (beyond_limit) [[unlikely]] {
    if (Fpu::less(x, Fpu::zero())) return {Fpu::zero(), Condition::none};
    return {infinity<Fpu>(), Condition::overflow};
  }
  Value n = Fpu::round_to_integer(x);
  Value f = Fpu::subtract(x, n);
  const bool f_negative = Fpu::less(f, Fpu::zero());
  Value r = Fpu::add(Fpu::exp2_minus_1(Fpu::absolute(f)), Fpu::one());
  if (f_negative) r = Fpu::divide(Fpu::one(), r);
  if (!Fpu::equal(n, Fpu::zero())) r = Fpu::scale(r, n);
  if (odd) r = Fpu::negate(r);
  return {r, Condition::none};
}

template <class Fpu>
struct Operands {
  typename Fpu::Value b{};
  typename Fpu::Value y{};
  bool b_negative = false;
  bool y_negative = false;
};

template <class Fpu>
using CellHandler = Outcome<Fpu> (*)(const Operands<Fpu>&, ControlWords<Fpu>&);

// The cells with an infinite operand give indefinite under projective infinity.
template <class Fpu>
bool projective(const ControlWords<Fpu>& words) {
  return !(words.saved() & control::affine);
}

// The main path for any finite base: a negative one needs an integer exponent of magnitude below
// 2^64, whose units bit gives the sign.
template <class Fpu>
Outcome<Fpu> finite_to_finite(const Operands<Fpu>& o, ControlWords<Fpu>& words) {
  if (!o.b_negative) return main_path<Fpu>(o.b, o.y, false, words);
  std::uint64_t significand = 0;
  std::uint16_t sign_exponent = 0;
  Fpu::bits(o.y, significand, sign_exponent);
  const int e = (sign_exponent & x87_words::exponent_mask) - x87_words::exponent_bias;
  const bool integer = e >= 0 && e <= 63 && (e == 63 || (significand << (e + 1)) == 0);
  if (!integer) return indefinite_domain<Fpu>();
  const bool odd = (significand >> (63 - e)) & 1;
  return main_path<Fpu>(Fpu::absolute(o.b), o.y, odd, words);
}
template <class Fpu>
Outcome<Fpu> one(const Operands<Fpu>&, ControlWords<Fpu>&) {
  return {Fpu::one(), Condition::none};
}
template <class Fpu>
Outcome<Fpu> exponent_nan(const Operands<Fpu>& o, ControlWords<Fpu>&) {
  return {o.y, Condition::domain};
}
template <class Fpu>
Outcome<Fpu> base_nan(const Operands<Fpu>& o, ControlWords<Fpu>&) {
  return {o.b, Condition::domain};
}
template <class Fpu>
Outcome<Fpu> both_nan(const Operands<Fpu>& o, ControlWords<Fpu>&) {
  return {Fpu::add(o.b, o.y), Condition::domain};
}
// An infinite base, or an infinite exponent on a finite base (whatever its magnitude): a negative
// base has no real power; otherwise y > 0 gives +inf (overflow) and y < 0 gives +0.
template <class Fpu>
Outcome<Fpu> infinite_operand(const Operands<Fpu>& o, ControlWords<Fpu>& words) {
  if (projective(words) || o.b_negative) return indefinite_domain<Fpu>();
  if (!o.y_negative) return {infinity<Fpu>(), Condition::overflow};
  return {Fpu::zero(), Condition::none};
}
template <class Fpu>
Outcome<Fpu> zero_to_finite(const Operands<Fpu>& o, ControlWords<Fpu>&) {
  if (!o.y_negative) return {Fpu::zero(), Condition::none};
  return {infinity<Fpu>(), Condition::singularity};
}
template <class Fpu>
Outcome<Fpu> zero_to_infinity(const Operands<Fpu>& o, ControlWords<Fpu>& words) {
  if (projective(words)) return indefinite_domain<Fpu>();
  return zero_to_finite(o, words);
}
template <class Fpu>
Outcome<Fpu> infinity_to_zero(const Operands<Fpu>&, ControlWords<Fpu>&) {
  return indefinite_domain<Fpu>();
}

// The case table, indexed by the class number of the base times four plus that of the exponent
// (finite, zero, not-a-number, infinite). It keeps the operation's name beside its cells, as the
// record of a case table does, though nothing reads it.
template <class Fpu>
struct CaseTable {
  const char* name = nullptr;
  CellHandler<Fpu> cells[16] = {};
};

template <class Fpu>
inline constexpr CaseTable<Fpu> case_table{
    "pow",
    {finite_to_finite<Fpu>, one<Fpu>, exponent_nan<Fpu>, infinite_operand<Fpu>,
     zero_to_finite<Fpu>, one<Fpu>, exponent_nan<Fpu>, zero_to_infinity<Fpu>,
     base_nan<Fpu>, base_nan<Fpu>, both_nan<Fpu>, base_nan<Fpu>,
     infinite_operand<Fpu>, infinity_to_zero<Fpu>, exponent_nan<Fpu>, infinite_operand<Fpu>}};

// Restores the caller's control word; a recorded condition becomes a run-time error unless the
// caller's word masks it.
template <class Fpu>
[[gnu::always_inline]] inline typename Fpu::Value finish(const Outcome<Fpu>& outcome,
                                                         ControlWords<Fpu>& words) {
  words.restore();
  const std::uint16_t saved = words.saved();
  switch (outcome.condition) {
    case Condition::none:
      break;
    case Condition::domain:
      if (!(saved & control::invalid_mask)) report_run_time_error(error::illegal_function_call, 0);
      break;
    case Condition::singularity:
      if (!(saved & control::overflow_mask)) report_run_time_error(error::illegal_function_call, 0);
      break;
    case Condition::overflow:
      if (!(saved & control::overflow_mask)) report_run_time_error(error::overflow, 0);
      break;
  }
  return outcome.result;
}

// Every cell but the main path's usual one (both normal, the base positive), through the table,
// finished here. The control words come by value, so that the inline part keeps them in registers.
// An exception that the cell's own arithmetic raised (the sum of two NaNs: the invalid operation,
// unmasked under the working word) came first and is delivered first, by the wait, on the paths
// that hold it back for one; the cell's condition is judged only after it.
template <class Fpu>
[[gnu::noinline]] typename Fpu::Value other_cases(typename Fpu::Value b, typename Fpu::Value y,
                                                  std::uint16_t b_status, std::uint16_t y_status,
                                                  ControlWords<Fpu> words) {
  words.use_working();
  const Operands<Fpu> operands{b, y, examined_negative(b_status), examined_negative(y_status)};
  const int cell = static_cast<int>(operand_class(b_status)) * 4 +
                   static_cast<int>(operand_class(y_status));
  const Outcome<Fpu> outcome = case_table<Fpu>.cells[cell](operands, words);
  Fpu::wait();
  return finish(outcome, words);
}

// What FXAM gives for a single once it is loaded: a single's denormal is normal in the working
// format, so that a single is zero, normal, infinite or a NaN; C1 is its sign.
constexpr std::uint16_t examine_single(std::uint32_t bits) {
  const std::uint32_t magnitude = bits & 0x7FFFFFFF;
  constexpr std::uint32_t infinity_bits = 0x7F800000;
  const std::uint16_t sign = (bits >> 31) != 0 ? status::c1 : 0;
  if (magnitude == 0) return status::class_zero | sign;
  if (magnitude < infinity_bits) return status::class_normal | sign;
  if (magnitude == infinity_bits) return status::class_infinity | sign;
  return status::class_nan | sign;
}

}  // namespace pow_steps

// b^y. A domain, singularity or overflow condition becomes run-time error 5 or 6 (illegal function
// call, overflow) unless the caller's control word masks it; an unmasked exception raised on the
// way (the sum of two NaNs) is reported before it. The control word is the caller's again on
// return. Inlined, so that on the coprocessor both operands stay in its registers.
template <class Fpu>
[[gnu::always_inline]] inline typename Fpu::Value pow(typename Fpu::Value b,
                                                      typename Fpu::Value y) {
  using namespace pow_steps;
  ControlWords<Fpu> words;
  const std::uint16_t y_status = Fpu::examine(y);
  const std::uint16_t b_status = Fpu::examine(b);
  // Both normal and the base positive.
  constexpr std::uint16_t class_and_sign = status::class_bits | status::c1;
  if ((b_status & class_and_sign) == status::class_normal &&
      (y_status & status::class_bits) == status::class_normal)
      [[likely]] {
    return finish(main_path<Fpu>(b, y, false, words), words);
  }
  return other_cases<Fpu>(b, y, b_status, y_status, words);
}

namespace pow_steps {

// Whether y × log2(b) < 1/2 follows from the exponents of two singles 0 < y and 1 <= b alone:
// y < 2^(ey+1) and log2(b) < eb+1, so x < 2^(ey+1) × (eb+1), at most 1/2 when eb+1 <= 2^-(ey+2).
// Both bounds are strict by far more than the working format's last place, so the rounded x stays
// below 1/2 too. For the counting pass's y (0.01) it holds up to b = 2^32.
constexpr bool product_below_half(std::uint32_t b_bits, std::uint32_t y_bits) {
  const int eb = static_cast<int>(b_bits >> 23) - 127;
  const int shift = 127 - static_cast<int>(y_bits >> 23) - 2;  // -(ey + 2)
  if (shift < 0) return false;
  if (shift >= 7) return true;  // eb + 1 <= 128 for any finite single
  return eb + 1 <= (1 << shift);
}

}  // namespace pow_steps

// pow(b, y) of two singles in memory, loaded y first: the same case table and the same results as
// pow of the loaded values, but each operand is examined by its bits, without FXAM (whose status
// word costs the coprocessor a tenth of a pass); an operand the compiler knows is examined as it
// compiles. A single's y × log2(b) is always in range, and its sign is known from the operands':
// for b >= 1 and y > 0 (the counting pass) and x below 1/2, 2^x needs no split, and where the
// exponents alone bound x below 1/2 (the counting pass's every count), no comparison either.
template <class Fpu>
[[gnu::always_inline]] inline typename Fpu::Value pow(const float& b_single,
                                                      const float& y_single) {
  using namespace pow_steps;
  const auto b_bits = std::bit_cast<std::uint32_t>(b_single);
  const auto y_bits = std::bit_cast<std::uint32_t>(y_single);
  const auto y = Fpu::load(y_single);
  const auto b = Fpu::load(b_single);
  ControlWords<Fpu> words;
  constexpr std::uint32_t largest = 0x7F7FFFFF, one_bits = 0x3F800000;
  const bool b_positive_finite = b_bits - 1 < largest;                  // +denormal .. +largest
  const bool y_finite_nonzero = (y_bits & 0x7FFFFFFF) - 1 < largest;  // either sign
  if (b_positive_finite && y_finite_nonzero) [[likely]] {
    const bool y_negative = (y_bits >> 31) != 0;
    const bool not_negative = y_negative ? b_bits < one_bits : b_bits >= one_bits;
    const Known known{true, not_negative,
                      !y_negative && not_negative && product_below_half(b_bits, y_bits)};
    return finish(main_path<Fpu>(b, y, false, words, known), words);
  }
  return other_cases<Fpu>(b, y, examine_single(b_bits), examine_single(y_bits), words);
}

}  // namespace rt::fp
