#include "platform/os2/kbdcalls.h"

#include "platform/host/host.h"
#include "platform/os2/doscalls.h"
#include "platform/os2/machine.h"

namespace os2 {

namespace {

// KbdCharIn beyond its usual answer: a busy answer due, a keystroke waiting, or a wait for one.
[[gnu::noinline]] std::uint16_t char_in(KeyData* key, std::uint16_t wait) {
  if (system().keyboard_busy_answers > 0) {
    --system().keyboard_busy_answers;
    return ERROR_KBD_BUSY;
  }
  std::optional<host::Keystroke> waiting = host::key_ring.pop();
  while (!waiting && wait == IO_WAIT) {
    host::wait_for_key();
    waiting = host::key_ring.pop();
  }
  if (!waiting) {
    key->status = 0;
    return NO_ERROR;
  }
  key->character = waiting->character;
  key->scan = waiting->scan;
  key->status = 0x40;  // final character received
  return NO_ERROR;
}

}  // namespace

std::uint16_t KbdCharIn(KeyData* key, std::uint16_t wait, std::uint16_t /*handle*/) {
  // The usual answer of a no-wait call, kept short so that it inlines into its caller: nothing.
  if (wait == IO_NOWAIT && host::key_ring.empty() && system().keyboard_busy_answers == 0)
      [[likely]] {
    key->status = 0;
    return NO_ERROR;
  }
  return char_in(key, wait);
}

std::uint16_t KbdFlushBuffer(std::uint16_t /*handle*/) {
  host::discard_typed_ahead();
  return NO_ERROR;
}

std::uint16_t KbdSetStatus(const KeyboardInfo* info, std::uint16_t /*handle*/) {
  if (system().status_busy_answers > 0) {
    --system().status_busy_answers;
    return ERROR_KBD_BUSY;
  }
  if (info->length != sizeof(KeyboardInfo)) return ERROR_INVALID_PARAMETER;
  state().keyboard_mask = info->mask;
  return NO_ERROR;
}

}  // namespace os2
