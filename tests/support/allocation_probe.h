// The largest single allocation made through operator new while a probe is alive, for
// tests that show a reader of outside bytes allocates nothing the bytes do not back.
// Including this header replaces the global operator new and delete of the test
// executable: include it in one test file only. Probes do not nest; any thread's
// allocations count.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace lx_test {

namespace allocation_probe_detail {
inline std::atomic<bool> active{false};
inline std::atomic<size_t> largest{0};

inline void note(size_t size) {
  if (!active.load(std::memory_order_relaxed)) return;
  size_t seen = largest.load(std::memory_order_relaxed);
  while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
}
}  // namespace allocation_probe_detail

class AllocationProbe {
 public:
  AllocationProbe() {
    allocation_probe_detail::largest = 0;
    allocation_probe_detail::active = true;
  }
  ~AllocationProbe() { allocation_probe_detail::active = false; }
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;

  size_t largest() const { return allocation_probe_detail::largest.load(); }
};

}  // namespace lx_test

inline void* lx_probe_allocate(size_t size) {
  lx_test::allocation_probe_detail::note(size);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* operator new(size_t size) { return lx_probe_allocate(size); }
void* operator new[](size_t size) { return lx_probe_allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
