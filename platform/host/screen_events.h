#pragma once
// What a signal handler tells the screen: the terminal changed its size, or the program was
// continued after a stop (another program may have drawn meanwhile). The handler only notes it,
// with lock-free stores (async-signal-safe), and wakes a key wait and the host's waker (which has
// the screen drawn again at once, from another thread, while the program runs); never the
// counting loop.

#include <atomic>
#include <optional>

#include "platform/host/key_ring.h"
#include "platform/host/screen_encoder.h"

namespace host {

class ScreenEvents {
 public:
  void note_resize() {
    resized_.store(true, std::memory_order_release);
    wake();
  }
  void note_resume() {
    resumed_.store(true, std::memory_order_release);
    wake();
  }
  // `waker` is called from the signal handler after each note: async-signal-safe work only.
  void set_waker(void (*waker)()) { waker_.store(waker, std::memory_order_release); }
  bool any() const {
    return resized_.load(std::memory_order_relaxed) || resumed_.load(std::memory_order_relaxed);
  }
  bool resize_noted() const { return resized_.load(std::memory_order_acquire); }
  bool resume_noted() const { return resumed_.load(std::memory_order_acquire); }
  bool take_resize() { return resized_.exchange(false, std::memory_order_acq_rel); }
  bool take_resume() { return resumed_.exchange(false, std::memory_order_acq_rel); }

  // At a flush, on the flushing thread: applies what was noted to the screen. A terminal of another
  // size (`current_size()`, asked only then; nullopt when unknown) has the screen laid out and
  // drawn again for it, where `cursor` says (see resize_terminal), unless the program was continued
  // too; a continue at the same size has it drawn again. After a continue `cursor` is where the
  // shell left the cursor (see continued_at).
  template <class CurrentSize>
  void apply(ScreenModel& model, TerminalImage& image, CurrentSize current_size,
             const std::optional<CursorAnswer>& cursor = std::nullopt,
             Rewrap rewrap = Rewrap::unknown) {
    if (!any()) return;
    take_resize();
    const bool resumed = take_resume();
    if (const std::optional<TerminalSize> size = current_size();
        size &&
        (size->columns != image.columns() || size->rows != image.rows())) {
      resize_terminal(model, image, size->columns, size->rows,
                      resumed ? std::nullopt : cursor, rewrap);
    } else if (resumed) {
      repaint(model, image);
    }
    if (resumed && cursor) continued_at(image, *cursor);
  }

  explicit ScreenEvents(KeyRing& key_ring) : key_ring_(key_ring) {}

 private:
  void wake() {
    key_ring_.wake();
    if (void (*waker)() = waker_.load(std::memory_order_acquire)) waker();
  }

  KeyRing& key_ring_;
  std::atomic<void (*)()> waker_{nullptr};
  std::atomic<bool> resized_{false};
  std::atomic<bool> resumed_{false};
};

}  // namespace host
