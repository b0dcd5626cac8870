#pragma once
// The stand-in for the keyboard interrupt: a thread that reads the console's bytes, decodes them
// into PC keystrokes and puts them into the type-ahead buffer.

#include <atomic>
#include <optional>
#include <utility>
#include <vector>

#include "platform/host/key_ring.h"
#include "platform/host/keyboard/decoder.h"

namespace host::posix {

// The host's work on the reader's thread. When `fd` (not -1) turns readable the reader calls
// `woken`, which is to read it empty. For each cursor-position query counted in `queries` (see
// begin_cursor_query; none before the reader starts, and each followed by a wake) the reader calls
// `answered`, in order, with the query's number and its answer (1-based row and column), or with
// nothing when none came within `answer_limit_ms` of the reader seeing the query counted.
struct ReaderWake {
  int fd = -1;
  void (*woken)() = nullptr;
  void (*answered)(unsigned query, std::optional<std::pair<int, int>> position) = nullptr;
  const std::atomic<unsigned>* queries = nullptr;
  int answer_limit_ms = 750;
};

// Counts a cursor-position query (CSI 6n) that the caller is about to write to the console, and
// returns its number (from 1). Counted before its bytes go out, the answer is known for one however
// early it arrives, before the wake that follows the query too. Async-signal-safe.
unsigned begin_cursor_query();

// Starts the reader on `fd`, on a thread with a small stack, with the caller's signal mask:
// `typed_ahead` (keys read before, while the terminal answered the start-up queries) enter the
// buffer first, and `decoder` goes on from where that read left it. When the console is gone for
// good the reader calls `gone` on its thread and ends. False when no thread could be started.
// The reader counts its queries with begin_cursor_query (`wake.queries` is set here).
bool start_keyboard_reader(int fd, keyboard::Decoder decoder, std::vector<Keystroke> typed_ahead,
                           void (*gone)(), ReaderWake wake = {});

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
// wait also watches `wake.fd` (see ReaderWake).
void read_keys(int fd, keyboard::Decoder& decoder, KeyRing& ring,
               const std::atomic<unsigned>& discards, std::atomic<unsigned>& answers,
               ReaderWake wake = {});

}  // namespace host::posix
