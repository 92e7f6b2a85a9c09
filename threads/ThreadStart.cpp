/*
 * Starts threads either through std::thread or, where the stack size matters, directly through
 * pthreads. Both ways first take a start from one shared counter, so a limit set on it makes
 * either throw the error of a system that has run out of threads. A small-stack thread is owned by
 * its object, which joins it before letting it go.
 */
#include "threads/ThreadStart.h"

#include <pthread.h>

#include <atomic>
#include <memory>
#include <system_error>
#include <utility>

namespace {

std::atomic<int> g_nStartsLeft{-1};  // below 0: no limit

// Takes one start from the limit; false when none is left.
bool TakeStart() {
  int n = g_nStartsLeft.load(std::memory_order_relaxed);
  // A failed exchange reloads n, so racing callers never take the same start. From 1, one caller
  // stores 0 and returns true, and the next sees 0 and gets false; -1 skips the loop and stays
  // unlimited.
  while (n > 0 && !g_nStartsLeft.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
  }
  return n != 0;
}

}  // namespace

std::thread StartThread(std::function<void()> fn) {
  if (!TakeStart()) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  return std::thread(std::move(fn));
}

// Kept on the heap because the running thread calls fn through this address, which must not change
// when the owner is moved.
struct SmallStackThread::Started {
  pthread_t thread{};
  std::function<void()> fn;
};

SmallStackThread::SmallStackThread(std::function<void()> fn, std::size_t nStackBytes) {
  if (!TakeStart()) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  auto pStarted = std::make_unique<Started>();
  pStarted->fn = std::move(fn);
  pthread_attr_t attr;
  if (int iError = pthread_attr_init(&attr); iError != 0) throw std::system_error(iError, std::generic_category());
  int iError = pthread_attr_setstacksize(&attr, nStackBytes);
  if (iError == 0)
    iError = pthread_create(
        &pStarted->thread, &attr,
        [](void* p) -> void* {
          static_cast<Started*>(p)->fn();
          return nullptr;
        },
        pStarted.get());
  pthread_attr_destroy(&attr);
  if (iError != 0) throw std::system_error(iError, std::generic_category());
  // Given up by the unique_ptr only once the thread runs; a throw above frees it.
  m_pStarted = pStarted.release();
}

SmallStackThread::SmallStackThread(SmallStackThread&& other) noexcept
    : m_pStarted(std::exchange(other.m_pStarted, nullptr)) {}

SmallStackThread& SmallStackThread::operator=(SmallStackThread&& other) noexcept {
  if (this != &other) {
    // Waits for the thread held so far, whose handle would otherwise be lost.
    Join();
    m_pStarted = std::exchange(other.m_pStarted, nullptr);
  }
  return *this;
}

void SmallStackThread::Join() {
  if (!m_pStarted) return;
  pthread_join(m_pStarted->thread, nullptr);
  delete m_pStarted;
  // Makes a second Join, such as the destructor's, do nothing.
  m_pStarted = nullptr;
}

ThreadStartLimit::ThreadStartLimit(int nStarts) { g_nStartsLeft.store(nStarts, std::memory_order_relaxed); }

ThreadStartLimit::~ThreadStartLimit() { g_nStartsLeft.store(-1, std::memory_order_relaxed); }
