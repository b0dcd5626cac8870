#pragma once
// The stand-in for the keyboard interrupt: a thread that reads the console's bytes, decodes them
// into PC keystrokes and puts them into the type-ahead buffer.

#include <atomic>
#include <vector>

#include "platform/host/key_ring.h"
#include "platform/host/keyboard/decoder.h"

namespace host::posix {

// Starts the reader on `fd`, on a thread with a small stack, with the caller's signal mask:
// `typed_ahead` (keys read before, while the terminal answered the start-up queries) enter the
// buffer first, and `decoder` goes on from where that read left it. When the console is gone for
// good the reader calls `gone` on its thread and ends. When `wake_fd` (not -1) turns readable the
// reader calls `woken` on its thread, which is to read the fd empty. False when no thread could be
// started.
bool start_keyboard_reader(int fd, keyboard::Decoder decoder, std::vector<Keystroke> typed_ahead,
                           void (*gone)(), int wake_fd = -1, void (*woken)() = nullptr);

// Keys the reader holds or reads from now on that were typed before this call are dropped.
void discard_held_keys();

// How many device-attributes answers (CSI ? ... c) the reader has seen, the start-up's included.
unsigned answers_seen();
// True when a reader thread is reading and the caller is another thread. Both async-signal-safe.
bool reading_elsewhere();

// The reader's loop, until `fd` is gone for good (the end of the input or an error, where the
// terminal is not merely in another job's hands): each read goes through `decoder` into `ring`;
// what the decoder holds after a read waits the lone-Esc wait for more, then is taken as it stands.
// A read that would block waits for input. Keys decoded from bytes read before `discards` last
// changed are dropped; `answers` follows the decoder's count of device-attributes answers. Each
// wait also watches `wake_fd`, and calls `woken` when it turns readable.
void read_keys(int fd, keyboard::Decoder& decoder, KeyRing& ring,
               const std::atomic<unsigned>& discards, std::atomic<unsigned>& answers,
               int wake_fd = -1, void (*woken)() = nullptr);

}  // namespace host::posix
