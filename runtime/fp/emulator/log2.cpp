// FYL2X: the tables of the two reductions, built and checked at compile time, and the cold path.
#include "runtime/fp/emulator/log2.h"

namespace emu::detail {
namespace {

// -log2(a / b) × 2^112 for positive a, b below 2^32 with b / a in [1/2, 2], by
// ln(b / a) = 2 atanh((b - a) / (b + a)) in 127-bit fixed point; exact where b / a is 1 or 2, so
// that the table terms of x near 1 cancel exactly.
constexpr i128 minus_log2_of_ratio(std::uint64_t a, std::uint64_t b) {
  if (a == b) return 0;
  if (b == 2 * a) return i128{1} << 112;
  const bool below_one = a < b;
  const u128 z = divide_q127(below_one ? b - a : a - b, a + b);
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

// Rounded n / d for positive d.
constexpr std::int64_t divide_rounded(std::int64_t n, std::int64_t d) {
  return n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d));
}

constexpr LogTables make_log_tables() {
  LogTables t;
  // Coarse entry i is centred on m = (128 + i) / 128: k1 = 2^11 / centre.
  for (int i = 0; i < log_coarse_size; ++i) {
    const auto k1 = static_cast<std::uint16_t>(divide_rounded(std::int64_t{1} << 18, 128 + i));
    t.coarse_multiplier[i] = k1;
    t.coarse_log[i] = minus_log2_of_ratio(k1, 2048);
  }
  // Fine entry j is centred on r1 = (j - offset) / 2^14: k2 = 2^16 / (1 + r1).
  for (int j = 0; j < log_fine_size; ++j) {
    const std::int64_t k2 = divide_rounded(std::int64_t{1} << 30, (1 << 14) + j - log_fine_offset);
    t.fine_multiplier[j] = static_cast<std::uint32_t>(k2);
    t.fine_log[j] = minus_log2_of_ratio(static_cast<std::uint64_t>(k2), 65536);
  }
  return t;
}

// Entry i takes m × 2^8 in [2i + 255, 2i + 257), clipped to [256, 512): r1 × 2^14 must round to a
// fine entry.
constexpr bool coarse_reduction_fits(const LogTables& t) {
  for (int i = 0; i < log_coarse_size; ++i) {
    const std::int64_t low = i == 0 ? 256 : 2 * i + 255;
    const std::int64_t high = i == log_coarse_size - 1 ? 512 : 2 * i + 257;
    for (std::int64_t s : {low, high}) {
      const std::int64_t excess =
          s * t.coarse_multiplier[i] - (std::int64_t{1} << 19);  // r1 × 2^19
      if (2 * (excess < 0 ? -excess : excess) >= (2 * log_fine_offset + 1) * 32) return false;
    }
  }
  return true;
}

// Fine entry j takes r1 × 2^15 in [2(j - offset) - 1, 2(j - offset) + 1]: |r| must stay below
// 2^-14.6, where the series' error bound holds and |log2(1 + r)| < 2^-14.
constexpr bool fine_reduction_fits(const LogTables& t) {
  for (int j = 0; j < log_fine_size; ++j) {
    for (std::int64_t end : {-1, 1}) {
      const std::int64_t one_plus_r1 = (1 << 15) + 2 * (j - log_fine_offset) + end;  // × 2^15
      const std::int64_t excess =
          one_plus_r1 * t.fine_multiplier[j] - (std::int64_t{1} << 31);  // r × 2^31
      if ((excess < 0 ? -excess : excess) > 86000) return false;         // 2^16.4
    }
  }
  return true;
}

// Where the coarse terms cancel (x within 2^-8 of 1), a fine term that is not zero outweighs the
// series: |log2(c2)| > 2^-14 > |log2(1 + r)|; elsewhere the coarse terms alone are above 2^-8.5.
// So the sum of the table terms, when not zero, has the result's sign.
constexpr bool log_tables_outweigh_series(const LogTables& t) {
  for (int j = 0; j < log_fine_size; ++j) {
    const i128 magnitude = t.fine_log[j] < 0 ? -t.fine_log[j] : t.fine_log[j];
    if (j != log_fine_offset && magnitude <= i128{1} << (112 - 14)) return false;
  }
  return true;
}

}  // namespace

constexpr LogTables log_tables = make_log_tables();
static_assert(coarse_reduction_fits(log_tables) && fine_reduction_fits(log_tables) &&
              log_tables_outweigh_series(log_tables));

[[gnu::cold, gnu::noinline]] Special log2_special(std::uint16_t control, std::uint16_t status,
                                                  Extended x, Extended y) {
  return on_words(control, status, [&](Environment& env) -> Extended {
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
  });
}

}  // namespace emu::detail
