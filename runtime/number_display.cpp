#include "runtime/number_display.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace rt {

String format_single(float value) {
  std::array<std::uint8_t, 16> text{};
  std::size_t length = 0;
  auto put = [&](char c) { text[length++] = static_cast<std::uint8_t>(c); };
  auto form = [&] {
    return String(std::string_view(reinterpret_cast<const char*>(text.data()), length));
  };

  if (value == 0.0f) return String(" 0");
  put(std::signbit(value) ? '-' : ' ');
  if (!std::isfinite(value)) {
    for (char c : std::string_view(std::isinf(value) ? "INF" : "NAN")) put(c);
    return form();
  }

  // The magnitude widened to double is exact; printf gives its 16 significant digits correctly
  // rounded (a tie at the seventeenth digit cannot change the seven-digit result).
  char buffer[32] = {};
  std::snprintf(buffer, sizeof buffer, "%.15e", std::fabs(static_cast<double>(value)));
  std::array<int, 16> digits{};
  digits[0] = buffer[0] - '0';
  for (int i = 1; i < 16; ++i) digits[static_cast<std::size_t>(i)] = buffer[i + 1] - '0';
  int exponent = std::atoi(buffer + 18) - 15;  // value = d1...d16 x 10^exponent
  int count = 16;
  while (count > 1 && digits[static_cast<std::size_t>(count - 1)] == 0) {
    --count;
    ++exponent;
  }

  if (count > 7) {
    const bool round_up = digits[7] >= 5;
    exponent += count - 7;
    count = 7;
    if (round_up) {
      int i = 6;
      while (i >= 0 && digits[static_cast<std::size_t>(i)] == 9) {
        --i;
        ++exponent;  // the 9 became 0 and is dropped
      }
      if (i < 0) {
        digits[0] = 1;
        count = 1;
      } else {
        ++digits[static_cast<std::size_t>(i)];
        count = i + 1;
      }
    }
    while (count > 1 && digits[static_cast<std::size_t>(count - 1)] == 0) {
      --count;
      ++exponent;
    }
  }

  const int point = exponent + count;  // digits before the decimal point in fixed form
  auto digit = [&](int i) { put(static_cast<char>('0' + digits[static_cast<std::size_t>(i)])); };
  if (exponent < -7 || point > 7) {
    digit(0);
    if (count > 1) {
      put('.');
      for (int i = 1; i < count; ++i) digit(i);
    }
    const int power = exponent + count - 1;
    put('E');
    put(power < 0 ? '-' : '+');
    const int magnitude = std::abs(power);
    put(static_cast<char>('0' + magnitude / 10));
    put(static_cast<char>('0' + magnitude % 10));
  } else if (point <= 0) {
    put('.');
    for (int i = 0; i < -point; ++i) put('0');
    for (int i = 0; i < count; ++i) digit(i);
  } else if (point >= count) {
    for (int i = 0; i < count; ++i) digit(i);
    for (int i = count; i < point; ++i) put('0');
  } else {
    for (int i = 0; i < point; ++i) digit(i);
    put('.');
    for (int i = point; i < count; ++i) digit(i);
  }
  return form();
}

}  // namespace rt
