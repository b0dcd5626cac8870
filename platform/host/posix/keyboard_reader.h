#pragma once
// The stand-in for the keyboard interrupt: a thread that reads the console's bytes, decodes them into
// PC keystrokes and puts them into the type-ahead buffer.

#include <string>

namespace host::posix {

// `typed_ahead`: bytes read before the thread started (while the cursor position was asked for).
void start_keyboard_reader(int fd, const std::string& typed_ahead);

}  // namespace host::posix
