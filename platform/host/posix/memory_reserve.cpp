// The real programs' operator new: the C library's heap, and when that has nothing left (a small
// address space, `ulimit -v`), a reserve in static storage, so that the start-up still gets as far
// as the run time's report that the memory is lacking rather than dying of an exception that cannot
// be allocated either. Memory from the reserve is never given back; it serves the last few
// allocations of a process that is about to end.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t reserve_bytes = 64 * 1024;
constexpr std::size_t grain = alignof(std::max_align_t);
alignas(std::max_align_t) unsigned char reserve[reserve_bytes];
std::atomic<std::size_t> reserve_used{0};

void* from_reserve(std::size_t size) {
  size = (size + grain - 1) & ~(grain - 1);
  std::size_t used = reserve_used.load();
  do {
    if (size > reserve_bytes - used) return nullptr;
  } while (!reserve_used.compare_exchange_weak(used, used + size));
  return reserve + used;
}

bool in_reserve(const void* p) {
  const auto* byte = static_cast<const unsigned char*>(p);
  return byte >= reserve && byte < reserve + reserve_bytes;
}

void* allocate(std::size_t size) noexcept {
  if (size == 0) size = 1;
  if (void* p = std::malloc(size)) return p;
  return from_reserve(size);
}

void release(void* p) noexcept {
  if (!in_reserve(p)) std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  release(p);
}
