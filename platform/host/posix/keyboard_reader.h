#pragma once
// The stand-in for the keyboard interrupt: a thread that reads the console's bytes, decodes them into
// PC keystrokes and puts them into the type-ahead buffer.

#include <vector>

#include "platform/host/keyboard_decoder.h"

namespace host::posix {

// Starts the reader on `fd`: `typed_ahead` (keys read before, while the terminal answered the
// start-up queries) enter the buffer first, and `decoder` goes on from where that read left it.
void start_keyboard_reader(int fd, KeyboardDecoder decoder, std::vector<Keystroke> typed_ahead);

// Keys the reader holds or reads from now on that were typed before this call are dropped.
void discard_held_keys();

}  // namespace host::posix
