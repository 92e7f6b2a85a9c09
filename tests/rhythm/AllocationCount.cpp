#include "tests/rhythm/AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The global operator new, counted; everything else as the library's.
namespace {
std::atomic<long long> g_nAllocations{0};

void* Allocate(std::size_t n) {
  g_nAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

long long AllocationCount() { return g_nAllocations.load(std::memory_order_relaxed); }

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
