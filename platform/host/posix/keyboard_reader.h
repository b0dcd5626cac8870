#pragma once
// The stand-in for the keyboard interrupt: a thread that reads the console's bytes, decodes them
// into PC keystrokes and puts them into the type-ahead buffer.

#include <atomic>
#include <vector>

#include "platform/host/key_ring.h"
#include "platform/host/keyboard/decoder.h"

namespace host::posix {

// Starts the reader on `fd`: `typed_ahead` (keys read before, while the terminal answered the
// start-up queries) enter the buffer first, and `decoder` goes on from where that read left it.
void start_keyboard_reader(int fd, keyboard::Decoder decoder, std::vector<Keystroke> typed_ahead);

// Keys the reader holds or reads from now on that were typed before this call are dropped.
void discard_held_keys();

// The reader's loop, until `fd` ends or fails: each read goes through `decoder` into `ring`; what
// the decoder holds after a read waits the lone-Esc wait for more, then is taken as it stands.
// Keys decoded from bytes read before `discards` last changed are dropped.
void read_keys(int fd, keyboard::Decoder& decoder, KeyRing& ring,
               const std::atomic<unsigned>& discards);

}  // namespace host::posix
