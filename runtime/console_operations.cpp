#include "runtime/console_operations.h"

#include "runtime/console.h"
#include "runtime/message_table.h"
#include "runtime/number_display.h"
#include "runtime/termination.h"

namespace rt {

namespace {

void print_item(std::span<const std::uint8_t> item, LineMode mode) {
  const int count = line_count();
  if (count > 0 && static_cast<int>(item.size()) > line_width() - count) put_char(13);
  put_string(item);
  if (mode == LineMode::end_line) put_char(13);
}

}  // namespace

void print_text(const String& text, LineMode mode) { print_item(text.bytes(), mode); }

void print_number(float value, LineMode mode) {
  const String form = format_single(value);
  std::uint8_t item[longest_display_form + 1] = {};
  std::size_t length = 0;
  for (std::uint8_t c : form.bytes()) item[length++] = c;
  item[length++] = ' ';
  print_item({item, length}, mode);
}

String char_string(unsigned code) {
  if (code > 255) run_error(error::illegal_function_call);
  return String{static_cast<std::uint8_t>(code)};
}

}  // namespace rt
