/*
 * Replaces the global operator new with a malloc wrapper that raises a program-wide and a
 * per-thread counter, which the query functions read; without the replacement both stay 0.
 */
#include "tests/rhythm/AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TAMBOREL_COUNT_ALLOCATIONS 0
#else
#define TAMBOREL_COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<long long> g_nAllocations{0};
// Needs no atomic: each thread touches only its own copy.
thread_local long long t_nAllocations = 0;

[[maybe_unused]] void* Allocate(std::size_t n) {
  g_nAllocations.fetch_add(1, std::memory_order_relaxed);
  ++t_nAllocations;
  // malloc(0) may return null, which would pass for failure, so size 0 asks for 1 byte; a failed
  // request is already counted.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

long long AllocationCount() { return g_nAllocations.load(std::memory_order_relaxed); }
long long ThreadAllocationCount() { return t_nAllocations; }
bool AllocationsCounted() { return TAMBOREL_COUNT_ALLOCATIONS; }

#if TAMBOREL_COUNT_ALLOCATIONS
// The global operator new, counted; the aligned forms stay the library's.
void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
// Must be free, matching the malloc in Allocate.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
