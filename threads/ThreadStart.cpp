#include "threads/ThreadStart.h"

#include <atomic>
#include <system_error>
#include <utility>

namespace {

std::atomic<int> g_nStartsLeft{-1};  // below 0: no limit

// Takes one start from the limit; false when none is left.
bool TakeStart() {
  int n = g_nStartsLeft.load(std::memory_order_relaxed);
  while (n > 0 && !g_nStartsLeft.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
  }
  return n != 0;
}

}  // namespace

std::thread StartThread(std::function<void()> fn) {
  if (!TakeStart()) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  return std::thread(std::move(fn));
}

ThreadStartLimit::ThreadStartLimit(int nStarts) { g_nStartsLeft.store(nStarts, std::memory_order_relaxed); }

ThreadStartLimit::~ThreadStartLimit() { g_nStartsLeft.store(-1, std::memory_order_relaxed); }
