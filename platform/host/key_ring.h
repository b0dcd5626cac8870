#pragma once
// The type-ahead buffer between the keyboard source (a reader thread, or a test) and the program: a
// single-producer, single-consumer ring of keystrokes. The two sides share one word, the number of
// keystrokes held; each keeps its own end of the ring. Checking for a keystroke is one atomic load
// and a compare, so a no-wait keyboard request never costs a system call.

#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/host/keystroke.h"

namespace host {

class KeyRing {
 public:
  // The BIOS buffer holds 15 keystrokes.
  static constexpr std::uint32_t slots = 16;
  static constexpr std::uint32_t capacity = slots - 1;

  // Producer side. A keystroke that finds the buffer full is dropped, as the BIOS does.
  bool push(Keystroke key) {
    if (count_.load(std::memory_order_acquire) == capacity) return false;
    keys_[tail_] = key;
    tail_ = (tail_ + 1) % slots;
    count_.fetch_add(1, std::memory_order_release);
    wakes_.fetch_add(1, std::memory_order_release);
    wakes_.notify_all();
    return true;
  }

  // Consumer side.
  bool empty() const { return count_.load(std::memory_order_acquire) == 0; }
  std::optional<Keystroke> peek() const {
    if (empty()) return std::nullopt;
    return keys_[head_];
  }
  std::optional<Keystroke> pop() {
    if (empty()) return std::nullopt;
    const Keystroke key = keys_[head_];
    head_ = (head_ + 1) % slots;
    count_.fetch_sub(1, std::memory_order_release);
    return key;
  }
  // Sleeps (no spinning) until a keystroke is waiting or wake() is called.
  void wait_nonempty() const {
    const std::uint32_t woken = wakes_.load(std::memory_order_acquire);
    for (;;) {
      const std::uint32_t seen = wakes_.load(std::memory_order_acquire);
      if (!empty() || seen != woken) return;
      wakes_.wait(seen, std::memory_order_acquire);
    }
  }
  // Ends a wait_nonempty() without a key. Async-signal-safe (a lock-free increment), for a handler
  // that runs on the waiting thread: the signal interrupts the wait, which then sees the change.
  void wake() { wakes_.fetch_add(1, std::memory_order_release); }
  // Drops everything typed ahead.
  void clear() {
    const std::uint32_t held = count_.load(std::memory_order_acquire);
    head_ = (head_ + held) % slots;
    count_.fetch_sub(held, std::memory_order_release);
  }

 private:
  alignas(64) std::atomic<std::uint32_t> count_{0};
  alignas(64) std::uint32_t head_ = 0;  // the consumer's: the oldest keystroke
  alignas(64) std::uint32_t tail_ = 0;  // the producer's: the next free slot
  std::atomic<std::uint32_t> wakes_{0};  // counts pushes and wakes: what a wait sleeps on
  Keystroke keys_[slots]{};
};

}  // namespace host
