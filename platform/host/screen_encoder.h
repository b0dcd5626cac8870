#pragma once
// The encoder: the bytes that bring the terminal from its image (terminal_image.h) to the screen
// model (screen_model.h), in the fewest it finds, and the layout of the mode on the terminal. Only
// the hosts call it, at a flush and when the terminal changed behind the program's back.
//
// A cell goes out once the program has written it and the terminal is not known to show it; a cell
// never written is never sent. The model's scrolls go out as the terminal's own scrolls, so that
// cells unknown here move with them.
//
// The mode may have another size than the terminal, which may change its own. The mode lies on the
// terminal with its first column on the terminal's first, and the view (the image's view_top)
// decides which of its rows the terminal's rows show:
// - at start the mode's rows are the terminal's from the top, unless the shell's cursor lies below
//   the mode's last row: then that row lies on the cursor's row;
// - a terminal with fewer rows than the mode shows a band of them that follows the cursor, by
//   scrolling as the terminal itself would: the window's bottom row comes into view, and the last
//   row, outside the window, when the cursor goes there. A one-row terminal shows the cursor's row;
// - columns beyond the terminal's width are not shown; columns and rows of the terminal beyond the
//   mode are never written, but a resize erases those below the program's first row;
// - after a resize the terminal is erased from the program's area down and every cell the program
//   wrote is drawn again with the scroll region set anew. Where the area went: where the terminal
//   says its cursor went (the answer to a query after the resize) the area moved with it, as far as
//   the rows between them take at the new width; a terminal that may rewrap its lines (tmux, GNU
//   screen, kitty) and a narrower width that cuts those rows leave two places, and the erase starts
//   at the higher. An area the answer puts lower than the mode's first row allows (a terminal
//   that took the last flush's line feeds after resetting its scroll region on the resize, or
//   that brought rows back from its history) has the terminal scroll up first, its top rows into
//   its history, so that the mode starts on the terminal's first row and the window's scrolls
//   take the shell's rows above it in order. Without an answer, or with one that puts the area above the terminal's top where
//   no resize could have (the terminal blanked itself and homed its cursor), the view moves just
//   enough to keep the terminal's cursor in view, and the erase starts at the program's first
//   written row, or at the top after a change of width. The rows above the erase (the shell's) keep
//   their text; those below it go as deleted lines, which a rewrapping terminal opens anew.

#include <optional>
#include <string>

#include "platform/host/screen_model.h"
#include "platform/host/terminal_image.h"

namespace host {

// The terminal's side of the state, in its own rows and columns: what the restore and the resume a
// signal handler writes need.
struct TerminalView {
  int cursor_row = 0;
  int cursor_column = 0;
  bool cursor_visible = true;
  bool has_region = false;  // a scroll region narrower than the screen
  int region_top = 0;
  int region_bottom = 0;
};

// What render() sends: everything, or all but the scroll region, the cursor and its visibility,
// which the restore at exit sets itself.
enum class RenderScope { all, before_restore };

// Starts over: a terminal of the given size (capped) with the cursor where the shell left it. The
// mode takes the terminal's size, with at least two rows; every cell is unknown.
void start_screen(ScreenModel& model, TerminalImage& image, int columns, int rows, int cursor_row,
                  int cursor_column);
// The display mode's size, chosen by the stand-in: every cell unwritten and unknown, the mode laid
// on the terminal anew around the cursor (which moves with it).
void lay_mode(ScreenModel& model, TerminalImage& image, int columns, int rows);
// Whether the terminal rewraps its lines to a new width, as far as the host can tell.
enum class Rewrap { no, yes, unknown };

// Where the terminal's cursor is after a resize, 0-based, as it answered.
struct CursorAnswer {
  int row = 0;
  int column = 0;
};

// The terminal's size changed; the mode keeps its own. `cursor`, when the terminal answered,
// tells where the program's area went. See the view above.
void resize_terminal(ScreenModel& model, TerminalImage& image, int columns, int rows,
                     const std::optional<CursorAnswer>& cursor = std::nullopt,
                     Rewrap rewrap = Rewrap::unknown);
// Another program may have drawn on the terminal: every cell the program wrote goes out again,
// and the terminal's modes are set anew.
void repaint(ScreenModel& model, TerminalImage& image);
// After a continue, where the shell left the cursor. On the bottom row's first column the shell's
// line ends may have scrolled the program's area up by rows nobody can tell, leaving a copy of it
// anywhere above: the terminal is erased from its top before the area is drawn again.
void continued_at(TerminalImage& image, const CursorAnswer& cursor);

// Whether render() would send anything.
bool pending(const ScreenModel& model, const TerminalImage& image,
             RenderScope scope = RenderScope::all);
// Appends the bytes that bring the terminal up to date, takes them as sent in the image, and
// clears the model's damage record.
void render(ScreenModel& model, TerminalImage& image, std::string& out,
            RenderScope scope = RenderScope::all);

TerminalView terminal_view(const ScreenModel& model, const TerminalImage& image);

}  // namespace host
