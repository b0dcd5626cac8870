// Shared helpers of the emulator: operand classes, unpacking, packing, wide integer arithmetic,
// the inline part of rounding and the special-operand rules.
#pragma once

#include <bit>
#include <cstdint>

#include "runtime/fp/emulator/environment.h"
// add_wide, divide_128_by_64, square_root_of_positive: the processor's own steps, from
// runtime/fp/emulator/cpu/<processor>/, the folder CMake chose.
#include "processor_steps.h"

namespace emu::detail {

using u128 = unsigned __int128;
using i128 = __int128;

enum class Rounding { nearest = 0, down = 1, up = 2, toward_zero = 3 };

inline Rounding rounding_of(const Environment& env) {
  return static_cast<Rounding>((env.control & x87_words::control::rounding_field) >>
                               x87_words::control::rounding_shift);
}
// Rounding to nearest, by one test of the field.
inline bool rounds_to_nearest(const Environment& env) {
  return (env.control & x87_words::control::rounding_field) == 0;
}
// Significand bits kept by add, subtract, multiply, divide and square root. The reserved setting 1
// behaves as 64 bits on the hardware.
inline int precision_of(const Environment& env) {
  if (env.control & x87_words::control::precision_low_bit) return 64;
  return (env.control & x87_words::control::precision_high_bit) ? 53 : 24;
}

// True for a normal number: exponent 1..0x7FFE with the integer bit set. The fast paths take these
// only.
inline bool is_normal(Extended x) {
  return static_cast<std::uint16_t>((x.sign_exponent & extended_max_exponent) - 1) <
             extended_max_exponent - 1 &&
         static_cast<std::int64_t>(x.significand) < 0;
}

// True for two normal numbers: both integer bits in one test.
inline bool both_normal(Extended a, Extended b) {
  return static_cast<std::int64_t>(a.significand & b.significand) < 0 &&
         static_cast<std::uint16_t>((a.sign_exponent & extended_max_exponent) - 1) <
             extended_max_exponent - 1 &&
         static_cast<std::uint16_t>((b.sign_exponent & extended_max_exponent) - 1) <
             extended_max_exponent - 1;
}
// True for a positive normal a and a normal b.
inline bool positive_and_normal(Extended a, Extended b) {
  return static_cast<std::int64_t>(a.significand & b.significand) < 0 &&
         static_cast<std::uint16_t>(a.sign_exponent - 1) < extended_max_exponent - 1 &&
         static_cast<std::uint16_t>((b.sign_exponent & extended_max_exponent) - 1) <
             extended_max_exponent - 1;
}

// True for a zero of either sign.
inline bool is_zero(Extended x) {
  return (x.sign_exponent & extended_max_exponent) == 0 && x.significand == 0;
}

enum class Class { zero, denormal, normal, infinity, quiet_nan, signalling_nan, unsupported };

// Sorts an encoding as the 387 and later do: pseudo-denormals count as denormals, unnormals,
// pseudo-infinities and pseudo-NaNs are unsupported.
inline Class classify(Extended x) {
  const std::uint16_t e = exponent_field(x);
  const bool integer_bit = (x.significand & extended_integer_bit) != 0;
  if (e == 0) return x.significand == 0 ? Class::zero : Class::denormal;
  if (e == extended_max_exponent) {
    if (!integer_bit) return Class::unsupported;
    if ((x.significand << 1) == 0) return Class::infinity;
    return (x.significand & extended_quiet_bit) ? Class::quiet_nan : Class::signalling_nan;
  }
  return integer_bit ? Class::normal : Class::unsupported;
}

inline bool is_nan(Class c) {
  return c == Class::quiet_nan || c == Class::signalling_nan;
}

// A finite nonzero value as sign, biased exponent and significand with the integer bit set. The
// exponent of a normalised denormal is below 1.
struct Unpacked {
  bool sign = false;
  std::int32_t exponent = 0;
  std::uint64_t significand = 0;
};

inline Unpacked unpack_normal(Extended x) {
  return {is_negative(x), exponent_field(x), x.significand};
}

// For normals, denormals and pseudo-denormals (exponent field 0 stands for exponent 1).
inline Unpacked unpack_finite(Extended x) {
  const std::int32_t e = exponent_field(x);
  if (e != 0) return unpack_normal(x);
  const int shift = std::countl_zero(x.significand);
  return {is_negative(x), 1 - shift, x.significand << shift};
}

inline Extended pack(bool sign, std::uint32_t exponent_field, std::uint64_t significand) {
  return {significand, static_cast<std::uint16_t>((sign ? extended_sign_bit : 0) | exponent_field)};
}
inline Extended zero_of(bool sign) {
  return pack(sign, 0, 0);
}
inline Extended infinity_of(bool sign) {
  return pack(sign, extended_max_exponent, extended_integer_bit);
}

// Shifts right, ORing every bit shifted out into the lowest bit ("jamming") so rounding still sees
// it.
inline u128 shift_right_jam(u128 v, std::int32_t count) {
  if (count <= 0) return v;
  if (count >= 128) return v != 0;
  return (v >> count) | ((v << (128 - count)) != 0);
}
inline std::uint64_t shift_right_jam(std::uint64_t v, std::int32_t count) {
  if (count <= 0) return v;
  if (count >= 64) return v != 0;
  return (v >> count) | ((v << (64 - count)) != 0);
}

constexpr std::uint64_t high_half(u128 v) {
  return static_cast<std::uint64_t>(v >> 64);
}
constexpr std::uint64_t low_half(u128 v) {
  return static_cast<std::uint64_t>(v);
}
constexpr u128 make_u128(std::uint64_t high, std::uint64_t low) {
  return (static_cast<u128>(high) << 64) | low;
}

// Sign and magnitude without branches (the signs met in the reductions are data), in 64-bit
// halves, which the compilers keep in registers: x negated where `mask` is all ones, x where it
// is zero.
[[gnu::always_inline]] inline u128 negate_if(u128 x, std::uint64_t mask) {
  const std::uint64_t carry = mask & static_cast<std::uint64_t>(low_half(x) == 0);
  return make_u128((high_half(x) ^ mask) + carry, (low_half(x) ^ mask) - mask);
}
[[gnu::always_inline]] inline std::uint64_t sign_mask(i128 v) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(high_half(static_cast<u128>(v))) >>
                                    63);
}
[[gnu::always_inline]] inline u128 magnitude_of(i128 v) {
  return negate_if(static_cast<u128>(v), sign_mask(v));
}

// v << count for 0 <= count < 64, without the compiler's test for larger counts.
[[gnu::always_inline]] inline u128 shift_left_small(u128 v, int count) {
  const std::uint64_t high = (high_half(v) << count) | ((low_half(v) >> 1) >> (63 - count));
  return make_u128(high, low_half(v) << count);
}

// v >> count for 0 < count < 64, in 64-bit halves (funnel_shift_right).
[[gnu::always_inline]] inline u128 shift_right_small(u128 v, int count) {
  return make_u128(high_half(v) >> count, funnel_shift_right(high_half(v), low_half(v), count));
}

// What a cold path gives back: its result and the status word after it. The cold paths take the
// control and status words by value and touch nothing else ([[gnu::const]]), so that around their
// calls the inline paths keep both words in registers.
struct Special {
  Extended value;
  std::uint16_t status = 0;
};

// Runs a cold path's body on its own copy of the words.
template <class Body>
Special on_words(std::uint16_t control, std::uint16_t status, Body body) {
  Environment env{control, status};
  const Extended value = body(env);
  return {value, env.status};
}

// Takes a cold path's outcome into the caller's words.
[[gnu::always_inline]] inline Extended take(Environment& env, Special special) {
  env.status = special.status;
  return special.value;
}

// A destination of rounding: significand bits kept and the range of biased exponents (in the
// working format's bias) of its normal numbers. Below the range a result is denormalised with the
// rounding point fixed, as the x87 does, so under reduced precision a denormal keeps fewer bits.
// Six bytes, so that it travels in one register.
struct Format {
  std::int16_t precision = 64;
  std::int16_t min_exponent = 1;
  std::int16_t max_exponent = extended_max_exponent - 1;
};
inline constexpr Format working_format(int precision) {
  return {static_cast<std::int16_t>(precision), 1, extended_max_exponent - 1};
}
inline constexpr Format single_format{24, extended_bias - 126, extended_bias + 127};

// A rounded value: the kept bits at the top of the significand. A denormal of the format has the
// integer bit clear and min_exponent; a zero has a zero significand; infinity is max_exponent + 1.
struct Rounded {
  bool sign = false;
  std::int32_t exponent = 0;
  std::uint64_t significand = 0;
};

// The rounding routine: rounds sign × (significand + extra / 2^64) × 2^(exponent - bias - 63) into
// `format` under the rounding control, raising PE, UE and OE as the x87 does with them masked and
// setting C1 when the magnitude was rounded up (clearing it otherwise). `significand` has its
// integer bit set unless the value is zero; the exponent may lie anywhere. The inline part takes
// in-range results; the rest (carries out of the top, denormals, overflow) is out of line.
struct RoundedSpecial {
  Rounded rounded;
  std::uint16_t status = 0;
};
[[gnu::const]] RoundedSpecial round_general(std::uint16_t control, std::uint16_t status, bool sign,
                                            std::int32_t exponent, std::uint64_t significand,
                                            std::uint64_t extra, Format format);

// Whether an inexact result rounds its magnitude up under a directed rounding control.
inline bool directed_rounds_up(Rounding rounding, bool sign) {
  return rounding == Rounding::up ? !sign : rounding == Rounding::down && sign;
}

// To nearest with 64 bits kept, for a result in the working format's normal range: sets the
// rounded significand and the flags and returns true, or returns false (nothing changed) when the
// rounding carries out of the top.
[[gnu::always_inline]] inline bool round_nearest_64(Environment& env, std::uint64_t significand,
                                                    std::uint64_t extra, std::uint64_t& rounded) {
  // Only `extra` is dropped: up above one half, and at one half for an odd significand.
  const std::uint64_t up = extra > extended_integer_bit - (significand & 1);
  rounded = significand + up;
  if (rounded == 0) [[unlikely]]
    return false;
  env.status = static_cast<std::uint16_t>((env.status & ~flag::c1) |
                                          (std::uint64_t{extra != 0} << flag::precision_shift) |
                                          (up << flag::c1_shift));
  return true;
}

[[gnu::always_inline]] inline Rounded round_to_format(Environment& env, bool sign,
                                                      std::int32_t exponent,
                                                      std::uint64_t significand,
                                                      std::uint64_t extra, Format format) {
  if (exponent >= format.min_exponent && exponent <= format.max_exponent) [[likely]] {
    // Branch-free: whether a result rounds up is data, not control flow.
    if (format.precision == 64 && rounds_to_nearest(env)) [[likely]] {
      std::uint64_t rounded = 0;
      if (round_nearest_64(env, significand, extra, rounded)) [[likely]] {
        return {sign, exponent, rounded};
      }
    }
    // The first dropped bit, whether anything lies below it, and the kept bits; 64-bit precision
    // drops only `extra`.
    const int dropped = 64 - format.precision;
    std::uint64_t kept = significand;
    std::uint64_t first = extra >> 63;
    std::uint64_t below = (extra << 1) != 0;
    if (dropped != 0) {
      const std::uint64_t mask = (std::uint64_t{1} << dropped) - 1;
      const std::uint64_t rest = significand & mask;
      kept = significand >> dropped;
      first = (rest >> (dropped - 1)) & 1;
      below = ((rest & (mask >> 1)) | extra) != 0;
    }
    const std::uint64_t inexact = first | below;
    std::uint64_t up = 0;
    const Rounding rounding = rounding_of(env);
    if (rounding == Rounding::nearest) [[likely]] {
      up = first & (below | (kept & 1));
    } else {
      up = inexact & directed_rounds_up(rounding, sign);
    }
    if (((kept + up) >> (format.precision - 1)) == 1) {  // no carry out of the top
      env.status = static_cast<std::uint16_t>(
          (env.status & ~flag::c1) | (inexact << flag::precision_shift) | (up << flag::c1_shift));
      return {sign, exponent, (kept + up) << dropped};
    }
  }
  const RoundedSpecial general =
      round_general(env.control, env.status, sign, exponent, significand, extra, format);
  env.status = general.status;
  return general.rounded;
}

inline Extended pack(Rounded r) {
  return pack(r.sign, (r.significand >> 63) != 0 ? static_cast<std::uint32_t>(r.exponent) : 0,
              r.significand);
}

// Rounding into the working format under a reduced precision, 24 or 53 bits (out of line).
[[gnu::const]] Special round_and_pack_reduced(std::uint16_t control, std::uint16_t status,
                                              bool sign, std::int32_t exponent,
                                              std::uint64_t significand, std::uint64_t extra,
                                              int precision);

// Rounding into the working format under a precision of 24, 53 or 64 bits; 64 bits inline.
[[gnu::always_inline]] inline Extended round_and_pack(Environment& env, bool sign,
                                                      std::int32_t exponent,
                                                      std::uint64_t significand,
                                                      std::uint64_t extra, int precision) {
  if (precision == 64) [[likely]] {
    if (rounds_to_nearest(env) &&
        static_cast<std::uint32_t>(exponent - 1) < extended_max_exponent - 1) [[likely]] {
      std::uint64_t rounded = 0;
      if (round_nearest_64(env, significand, extra, rounded)) [[likely]] {
        return pack(sign, static_cast<std::uint32_t>(exponent), rounded);
      }
    }
    return pack(round_to_format(env, sign, exponent, significand, extra, working_format(64)));
  }
  return take(env, round_and_pack_reduced(env.control, env.status, sign, exponent, significand,
                                          extra, precision));
}

// Rounding into the working format under the control word's precision and rounding. The usual
// words (64 bits, nearest) are told by one test of the two fields.
[[gnu::always_inline]] inline Extended round_and_pack_controlled(Environment& env, bool sign,
                                                                 std::int32_t exponent,
                                                                 std::uint64_t significand,
                                                                 std::uint64_t extra) {
  constexpr std::uint16_t fields =
      x87_words::control::rounding_field | x87_words::control::precision_low_bit;
  if ((env.control & fields) == x87_words::control::precision_low_bit &&
      static_cast<std::uint32_t>(exponent - 1) < extended_max_exponent - 1) [[likely]] {
    std::uint64_t rounded = 0;
    if (round_nearest_64(env, significand, extra, rounded)) [[likely]] {
      return pack(sign, static_cast<std::uint32_t>(exponent), rounded);
    }
  }
  return round_and_pack(env, sign, exponent, significand, extra, precision_of(env));
}

// The special-operand rules, in one place (nan_rules.cpp).

// Result of an operation with one or two NaN operands (b may be a non-NaN): the x87's choice,
// quieted, with IE for a signalling NaN.
Extended propagate_nan(Environment& env, Extended a, Extended b);
Extended propagate_nan(Environment& env, Extended a);
// The masked response to an invalid operation: IE and the indefinite.
Extended invalid_result(Environment& env);
// First checks of an arithmetic operation's operands: an unsupported encoding gives the indefinite
// (IE), a NaN its propagated NaN; both return true with `result` set. Otherwise DE is raised for a
// denormal operand and false returned.
bool screen_operands(Environment& env, Class ca, Class cb, Extended a, Extended b,
                     Extended& result);
bool screen_operand(Environment& env, Class c, Extended x, Extended& result);

}  // namespace emu::detail
