#pragma once
// Counting replacements of the global allocation functions, for "allocations per frame" figures
// and "allocates nothing" checks. Include it from exactly one source file of an executable: the
// replacement then holds for the whole executable.
// Only allocations made while `t_counting` is set on the calling thread are counted, so other
// threads (service stand-ins, workers) do not disturb a figure.
#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> g_allocations{0};
inline thread_local bool t_counting = false;

/// Counts one allocation (when counting on this thread) and takes it from malloc; also fit for
/// libraries that take an allocation hook (Bullet's btAlignedAllocSetCustom).
inline void* countedMalloc(std::size_t size) noexcept {
  if (t_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
// Out of line, so that the compiler does not pair it with operator new and warn about a mismatch
// that is not there.
[[gnu::noinline]] inline void countedFree(void* p) noexcept {
  std::free(p);
}

/// Counts the allocations of this thread while it lives.
class AllocationCount {
 public:
  AllocationCount() : before_(g_allocations.load()), was_(t_counting) { t_counting = true; }
  ~AllocationCount() { t_counting = was_; }
  long sinceStart() const { return g_allocations.load() - before_; }

 private:
  long before_;
  bool was_;
};

namespace {
void* countedAllocOrThrow(std::size_t size) {
  if (void* p = countedMalloc(size)) return p;
  throw std::bad_alloc();
}
}  // namespace
void* operator new(std::size_t size) {
  return countedAllocOrThrow(size);
}
void* operator new[](std::size_t size) {
  return countedAllocOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return countedMalloc(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return countedMalloc(size);
}
void operator delete(void* p) noexcept {
  countedFree(p);
}
void operator delete[](void* p) noexcept {
  countedFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
  countedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  countedFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  countedFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  countedFree(p);
}
