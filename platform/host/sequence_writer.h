#pragma once
// The terminal control sequences the host sends, written into a fixed buffer of the caller's: no
// allocation and no library call, so that the restore string a signal handler writes is built by
// the same code as the screen's flushes. Rows and columns are 0-based here; the sequences carry
// them 1-based. What does not fit the buffer is dropped, and overflowed() tells.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace host {

// The sequences without parameters.
namespace sequence {
inline constexpr std::string_view cancel = "\x18";  // CAN: ends a sequence left half sent
inline constexpr std::string_view reset_attributes = "\x1b[0m";
inline constexpr std::string_view full_scroll_region = "\x1b[r";  // DECSTBM: homes the cursor
inline constexpr std::string_view reverse_index = "\x1bM";  // up a row, scrolling down at the top
inline constexpr std::string_view erase_to_line_end = "\x1b[K";
inline constexpr std::string_view erase_below = "\x1b[J";  // from the cursor to the screen's end
inline constexpr std::string_view hide_cursor = "\x1b[?25l";
inline constexpr std::string_view show_cursor = "\x1b[?25h";
inline constexpr std::string_view bell = "\a";
// The kitty keyboard protocol's mode stack: disambiguated keys pushed, and popped again.
inline constexpr std::string_view push_keyboard_mode = "\x1b[>1u";
inline constexpr std::string_view pop_keyboard_mode = "\x1b[<u";
}  // namespace sequence

class SequenceWriter {
 public:
  explicit SequenceWriter(std::span<char> buffer) : buffer_(buffer) {}

  SequenceWriter& text(std::string_view bytes);
  // CUP: the cursor to the cell; to the first column of the row, the column left out.
  SequenceWriter& cursor_position(int row, int column);
  SequenceWriter& row_start(int row);
  // CUF: the cursor right, on its row.
  SequenceWriter& cursor_forward(int columns);
  // CHA: the cursor to the column of its row.
  SequenceWriter& cursor_column(int column);
  // DL: the cursor's row and those below it taken out of the scroll region, blank rows opened at
  // its bottom.
  SequenceWriter& delete_lines(int count);
  // DECSTBM: line feeds scroll rows top..bottom. Homes the cursor.
  SequenceWriter& scroll_region(int top, int bottom);
  // DECSET or DECRST of a DEC private mode, and DECRQM, the question whether it is set.
  SequenceWriter& dec_mode(int mode, bool set);
  SequenceWriter& request_dec_mode(int mode);
  // SGR for a PC display attribute: the reset, then (unless it is the normal attribute, 7) the foreground,
  // bright as 90-97, the background and blink.
  SequenceWriter& attribute(std::uint8_t attribute);

  std::string_view view() const { return {buffer_.data(), size_}; }
  std::size_t size() const { return size_; }
  bool overflowed() const { return overflowed_; }

 private:
  SequenceWriter& number(int value);

  std::span<char> buffer_;
  std::size_t size_ = 0;
  bool overflowed_ = false;
};

}  // namespace host
