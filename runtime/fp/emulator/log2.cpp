// FYL2X: the table of the reduction, built at compile time, and the cold path.
#include "runtime/fp/emulator/log2.h"

namespace emu::detail {
namespace {

// -log2(k / 2^10) × 2^112 by ln(c) = 2 atanh((c - 1) / (c + 1)) in 127-bit fixed point.
constexpr i128 minus_log2_of(std::uint64_t k) {
  const bool below_one = k < 1024;
  const u128 z = divide_q127(below_one ? 1024 - k : k - 1024, k + 1024);
  const u128 z2 = multiply_q127(z, z);
  u128 sum = 0;
  u128 power = z;
  for (std::uint64_t n = 1; power != 0; n += 2) {
    sum += power / n;
    power = multiply_q127(power, z2);
  }
  const u128 magnitude = multiply_q127(2 * sum, log2e_scaled) >> 15;
  return below_one ? static_cast<i128>(magnitude) : -static_cast<i128>(magnitude);
}

constexpr std::array<LogEntry, log_table_size> make_log_table() {
  std::array<LogEntry, log_table_size> table{};
  for (int i = 0; i < log_table_size; ++i) {
    // Entry i is centred on (128 + i) / 128, halved from log_first_halved on; k = 2^10 / centre.
    const std::uint64_t numerator = i < log_first_halved ? 1024 * 128 : 1024 * 256;
    const std::uint64_t denominator = 128 + i;
    const std::uint64_t k = (2 * numerator + denominator) / (2 * denominator);
    table[i] = {k, k == 1024 ? 0 : minus_log2_of(k)};
  }
  return table;
}

}  // namespace

constexpr std::array<LogEntry, log_table_size> log_table = make_log_table();

[[gnu::cold, gnu::noinline]] Extended log2_special(Environment& env, Extended x, Extended y) {
  const Class cx = classify(x);
  const Class cy = classify(y);
  Extended result;
  // The order of the x87's checks: unsupported and NaN operands, invalid operations, division by
  // zero, and only then denormal operands.
  if (cx == Class::unsupported || cy == Class::unsupported) return invalid_result(env);
  if (is_nan(cx) || is_nan(cy)) return propagate_nan(env, x, y);
  env.status &= ~flag::c1;
  if (is_negative(x) && cx != Class::zero) return invalid_result(env);
  const bool y_sign = is_negative(y);
  if (cx == Class::zero) {
    if (cy == Class::zero) return invalid_result(env);
    if (cy != Class::infinity) env.status |= flag::zero_divide;
    return infinity_of(!y_sign);
  }
  if (cx == Class::infinity && cy == Class::zero) return invalid_result(env);
  if (x == extended_one && cy == Class::infinity) return invalid_result(env);
  if (screen_operands(env, cx, cy, x, y, result)) return result;
  if (cx == Class::infinity) return infinity_of(y_sign);
  const bool is_one = x == extended_one;
  const bool below_one = exponent_field(x) < extended_bias;
  if (cy == Class::infinity) return infinity_of(y_sign != below_one);
  if (cy == Class::zero) return zero_of(is_one ? y_sign : y_sign != below_one);
  if (is_one) return zero_of(y_sign);
  return log2_finite(env, unpack_finite(x), unpack_finite(y));
}

}  // namespace emu::detail
