#include "runtime/console.h"

#include "runtime/keyboard_flags.h"
#include "runtime/message_table.h"
#include "runtime/port.h"
#include "runtime/termination.h"

namespace rt {

namespace {

constexpr std::uint8_t bell = 7, tab = 9, line_feed = 10, vertical_tab = 11, form_feed = 12,
                       carriage_return = 13, cursor_right = 28, cursor_left = 29, cursor_up = 30,
                       cursor_down = 31;

// The first screen operation. A detached process has no screen to take: error 68, and the screen
// counts as never taken over. The port goes first, so that the screen counts as taken over only
// once it has been.
void take_over_screen() {
  if (keyboard_flags.detached) run_error(error::device_unavailable);
  if (console.screen_ready) return;
  const int columns =
      port::screen_take_over(console.set_own_mode, console.window_top, console.window_bottom);
  console.screen_ready = true;
  if (console.set_own_mode) console.width = columns;
  if (console.pending_scroll) {
    console.pending_scroll = false;
    port::screen_scroll_up(console.window_top, console.window_bottom, console.width, 1,
                           console.text_attribute);
  }
}

void send_cursor() {
  port::screen_set_cursor(console.cursor_row, console.cursor_column);
}

void screen_line_end() {
  if (advance_line()) {
    port::screen_scroll_up(console.window_top, console.window_bottom, console.width, 1,
                           console.text_attribute);
  }
  send_cursor();
}

void screen_printable(std::uint8_t character) {
  if (console.cursor_column == console.width + 1) screen_line_end();
  port::screen_write(console.cursor_row, console.cursor_column, {&character, 1},
                     console.text_attribute);
  ++console.cursor_column;
}

void screen_char(std::uint8_t character) {
  take_over_screen();
  switch (character) {
    case bell:
      port::screen_bell();
      return;
    case tab:
      do {
        screen_printable(' ');
      } while ((console.cursor_column - 1) % 8 != 0 && console.cursor_column != console.width + 1);
      return;
    case line_feed:
    case carriage_return:
      screen_line_end();
      return;
    case vertical_tab:
      console.cursor_row = console.window_top;
      console.cursor_column = 1;
      send_cursor();
      return;
    case form_feed:
      port::screen_scroll_up(console.window_top, console.window_bottom, console.width, 0,
                             console.text_attribute);
      console.cursor_row = console.window_top;
      console.cursor_column = 1;
      send_cursor();
      return;
    case cursor_right:
      if (console.cursor_column < console.width) {
        ++console.cursor_column;
      } else if (console.cursor_row != console.window_bottom) {
        console.cursor_column = 1;
        ++console.cursor_row;
      } else {
        console.cursor_column = console.width;
      }
      send_cursor();
      return;
    case cursor_left:
      if (console.cursor_column > 1) {
        --console.cursor_column;
        if (console.cursor_column > console.width) console.cursor_column = console.width;
      } else if (console.cursor_row != console.window_top) {
        console.cursor_column = console.width;
        --console.cursor_row;
      }
      send_cursor();
      return;
    case cursor_up:
      if (console.cursor_row > console.window_top) --console.cursor_row;
      send_cursor();
      return;
    case cursor_down:
      if (console.cursor_row < console.window_bottom) ++console.cursor_row;
      send_cursor();
      return;
    default:
      screen_printable(character);
      return;
  }
}

void redirected_char(std::uint8_t character) {
  switch (character) {
    case carriage_return:
    case line_feed:
      port::stdout_write_byte(carriage_return);
      port::stdout_write_byte(line_feed);
      console.output_column = 1;
      return;
    case tab:
      port::stdout_write_byte(tab);
      console.output_column =
          static_cast<std::uint8_t>(((console.output_column - 1) / 8 + 1) * 8 + 1);
      return;
    case form_feed:
    case vertical_tab:
      port::stdout_write_byte(character);
      console.output_column = 1;
      return;
    case 0:
      return;
    default:
      port::stdout_write_byte(character);
      ++console.output_column;
      return;
  }
}

}  // namespace

void put_char(std::uint8_t character) {
  if (console.stdout_redirected) {
    redirected_char(character);
  } else {
    screen_char(character);
  }
}

void put_string(std::span<const std::uint8_t> text) {
  bool one_piece = !console.stdout_redirected && text.size() <= 255 &&
                   console.cursor_column - 1 + static_cast<int>(text.size()) <= console.width;
  for (std::uint8_t c : text) one_piece = one_piece && c >= 32;
  if (!one_piece) {
    for (std::uint8_t c : text) put_char(c);
    return;
  }
  if (text.empty()) return;
  take_over_screen();
  port::screen_write(console.cursor_row, console.cursor_column, text, console.text_attribute);
  console.cursor_column += static_cast<int>(text.size());
}

}  // namespace rt
