#include "runtime/number_display.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace rt {

namespace {

// The significant digits a display form shows at most.
constexpr int shown_digits = 7;
static_assert(longest_display_form == 1 + shown_digits + 1 + 4);
// The significant digits taken of the magnitude widened to double (which is exact): printf gives
// them correctly rounded, and a tie at the seventeenth digit cannot change the seven shown.
constexpr int exact_digits = 16;
// In printf's "%.15e" form, "d.ddddddddddddddde+XX", where the exponent begins: after the first
// digit, the point, the other 15 digits and the 'e'.
constexpr int exponent_offset = 1 + 1 + (exact_digits - 1) + 1;
// The fixed form holds at most this many digits before the point, or zeros after it; beyond that
// the exponent form is shown.
constexpr int fixed_limit = 7;

// A magnitude as its significant digits: d[0] ... d[count - 1] x 10^exponent, no trailing zero.
struct Digits {
  std::array<int, exact_digits> d{};
  int count = 0;
  int exponent = 0;

  void drop_trailing_zeros() {
    while (count > 1 && d[static_cast<std::size_t>(count - 1)] == 0) {
      --count;
      ++exponent;
    }
  }
};

// The first phase: the exact magnitude's digits, as many as printf's rounding gives exactly.
Digits exact_digits_of(float value) {
  char buffer[32] = {};
  std::snprintf(buffer, sizeof buffer, "%.15e", std::fabs(static_cast<double>(value)));
  Digits digits;
  digits.d[0] = buffer[0] - '0';
  for (int i = 1; i < exact_digits; ++i) {
    digits.d[static_cast<std::size_t>(i)] = buffer[i + 1] - '0';  // past the point
  }
  digits.count = exact_digits;
  digits.exponent = std::atoi(buffer + exponent_offset) - (exact_digits - 1);
  digits.drop_trailing_zeros();
  return digits;
}

// The second phase: rounded to the shown digits, half up; a carry through nines shortens them.
void round_to_shown(Digits& digits) {
  if (digits.count <= shown_digits) return;
  const bool round_up = digits.d[shown_digits] >= 5;
  digits.exponent += digits.count - shown_digits;
  digits.count = shown_digits;
  if (round_up) {
    int i = shown_digits - 1;
    while (i >= 0 && digits.d[static_cast<std::size_t>(i)] == 9) {
      --i;
      ++digits.exponent;  // the 9 became 0 and is dropped
    }
    if (i < 0) {
      digits.d[0] = 1;
      digits.count = 1;
    } else {
      ++digits.d[static_cast<std::size_t>(i)];
      digits.count = i + 1;
    }
  }
  digits.drop_trailing_zeros();
}

// The display form's characters as they are laid out.
class Form {
 public:
  void put(char c) { text_[length_++] = static_cast<std::uint8_t>(c); }
  void put_digit(int d) { put(static_cast<char>('0' + d)); }
  String string() const {
    return String(std::string_view(reinterpret_cast<const char*>(text_.data()), length_));
  }

 private:
  std::array<std::uint8_t, longest_display_form> text_{};
  std::size_t length_ = 0;
};

// The third phase: the digits in fixed form, or in exponent form when the fixed one would need
// more than fixed_limit digits before the point or zeros after it.
void lay_out(const Digits& digits, Form& form) {
  const int count = digits.count;
  const int point = digits.exponent + count;  // digits before the decimal point in fixed form
  auto digit = [&](int i) { form.put_digit(digits.d[static_cast<std::size_t>(i)]); };
  if (digits.exponent < -fixed_limit || point > fixed_limit) {
    digit(0);
    if (count > 1) {
      form.put('.');
      for (int i = 1; i < count; ++i) digit(i);
    }
    const int power = point - 1;
    form.put('E');
    form.put(power < 0 ? '-' : '+');
    const int magnitude = std::abs(power);
    form.put_digit(magnitude / 10);
    form.put_digit(magnitude % 10);
  } else if (point <= 0) {
    form.put('.');
    for (int i = 0; i < -point; ++i) form.put('0');
    for (int i = 0; i < count; ++i) digit(i);
  } else if (point >= count) {
    for (int i = 0; i < count; ++i) digit(i);
    for (int i = count; i < point; ++i) form.put('0');
  } else {
    for (int i = 0; i < point; ++i) digit(i);
    form.put('.');
    for (int i = point; i < count; ++i) digit(i);
  }
}

}  // namespace

String format_single(float value) {
  if (value == 0.0f) return String(" 0");
  Form form;
  form.put(std::signbit(value) ? '-' : ' ');
  if (!std::isfinite(value)) {
    for (char c : std::string_view(std::isinf(value) ? "INF" : "NAN")) form.put(c);
    return form.string();
  }
  Digits digits = exact_digits_of(value);
  round_to_shown(digits);
  lay_out(digits, form);
  return form.string();
}

}  // namespace rt
