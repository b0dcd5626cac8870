#include "platform/host/sequence_writer.h"

#include "platform/host/attribute.h"

namespace host {
namespace {

// PC colour numbers (blue = 1, red = 4) to ANSI ones (red = 1, blue = 4).
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

SequenceWriter& SequenceWriter::text(std::string_view bytes) {
  for (const char c : bytes) {
    if (size_ == buffer_.size()) {
      overflowed_ = true;
      break;
    }
    buffer_[size_++] = c;
  }
  return *this;
}

SequenceWriter& SequenceWriter::number(int value) {
  char digits[12];
  std::size_t count = 0;
  unsigned magnitude = value < 0 ? 0u : static_cast<unsigned>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  while (count > 0) text({&digits[--count], 1});
  return *this;
}

SequenceWriter& SequenceWriter::cursor_position(int row, int column) {
  return text("\x1b[").number(row + 1).text(";").number(column + 1).text("H");
}

SequenceWriter& SequenceWriter::row_start(int row) {
  return text("\x1b[").number(row + 1).text("H");
}

SequenceWriter& SequenceWriter::cursor_forward(int columns) {
  text("\x1b[");
  if (columns != 1) number(columns);
  return text("C");
}

SequenceWriter& SequenceWriter::dec_mode(int mode, bool set) {
  return text("\x1b[?").number(mode).text(set ? "h" : "l");
}

SequenceWriter& SequenceWriter::request_dec_mode(int mode) {
  return text("\x1b[?").number(mode).text("$p");
}

SequenceWriter& SequenceWriter::cursor_column(int column) {
  return text("\x1b[").number(column + 1).text("G");
}

SequenceWriter& SequenceWriter::delete_lines(int count) {
  text("\x1b[");
  if (count != 1) number(count);
  return text("M");
}

SequenceWriter& SequenceWriter::scroll_region(int top, int bottom) {
  return text("\x1b[").number(top + 1).text(";").number(bottom + 1).text("r");
}

SequenceWriter& SequenceWriter::attribute(std::uint8_t attribute) {
  text("\x1b[0");
  if (attribute != normal_attribute) {
    const int foreground = attribute & 0x07;
    const int background = (attribute >> 4) & 0x07;
    text(";").number(((attribute & 0x08) ? 90 : 30) + ansi_colour[foreground]);
    text(";").number(40 + ansi_colour[background]);
    if (attribute & 0x80) text(";5");
  }
  return text("m");
}

}  // namespace host
