#include "failing_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> g_FailAt{0};
std::atomic<long> g_Seen{0};

void* Allocate(std::size_t size) {
  const long seen = g_Seen.fetch_add(1, std::memory_order_relaxed) + 1;
  long failAt = g_FailAt.load(std::memory_order_relaxed);
  if (failAt > 0 && seen == failAt && g_FailAt.compare_exchange_strong(failAt, 0)) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

// The replaceable allocation functions of the whole executable, every form
// that allocates with the default alignment, so that memory from one of them
// is always given back through one of the matching forms below.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace enginetest {

void FailAllocationAt(long n) {
  g_FailAt = n > 0 ? n : 0;
  g_Seen = 0;
}

long AllocationsSeen() { return g_Seen.load(); }

}  // namespace enginetest
