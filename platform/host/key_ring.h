#pragma once
// The type-ahead buffer between the keyboard source (a reader thread, or a test) and the program: a
// single-producer, single-consumer ring of keystrokes. Checking it is one atomic load and a
// compare, so a no-wait keyboard request never costs a system call.

#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/host/keystroke.h"

namespace host {

class KeyRing {
 public:
  // The BIOS buffer holds 15 keystrokes; one slot stays free to tell full from empty.
  static constexpr std::uint32_t slots = 16;
  static constexpr std::uint32_t capacity = slots - 1;

  // Producer side. A keystroke that finds the buffer full is dropped, as the BIOS does.
  bool push(Keystroke key) {
    const std::uint32_t tail = tail_.load(std::memory_order_relaxed);
    const std::uint32_t next = (tail + 1) % slots;
    if (next == head_.load(std::memory_order_acquire)) return false;
    keys_[tail] = key;
    tail_.store(next, std::memory_order_release);
    wakes_.fetch_add(1, std::memory_order_release);
    wakes_.notify_all();
    return true;
  }

  // Consumer side.
  bool empty() const {
    return head_.load(std::memory_order_relaxed) == tail_.load(std::memory_order_acquire);
  }
  std::optional<Keystroke> peek() const {
    const std::uint32_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return std::nullopt;
    return keys_[head];
  }
  std::optional<Keystroke> pop() {
    const std::uint32_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return std::nullopt;
    const Keystroke key = keys_[head];
    head_.store((head + 1) % slots, std::memory_order_release);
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
  // Consumer side: drops everything typed ahead.
  void clear() { head_.store(tail_.load(std::memory_order_acquire), std::memory_order_release); }

 private:
  alignas(64) std::atomic<std::uint32_t> head_{0};
  alignas(64) std::atomic<std::uint32_t> tail_{0};
  std::atomic<std::uint32_t> wakes_{0};  // counts pushes and wakes: what a wait sleeps on
  Keystroke keys_[slots]{};
};

}  // namespace host
