#pragma once

#include <atomic>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// A value one thread sets and other threads wait to see change: the hand-overs of a SliceRing. A hand-over
// is usually microseconds away, so a waiter spins a while before it sleeps in the kernel, and a setter
// calls into the kernel only when someone sleeps. Any thread may call any member.
class WaitableValue {
 public:
  std::uint32_t Load() const { return m_Value.load(std::memory_order_acquire); }

  void Store(std::uint32_t uValue) {
    // Both sides in one total order (seq_cst): either the sleeper sees the new value before it sleeps, or
    // the setter sees the sleeper and wakes it.
    m_Value.store(uValue, std::memory_order_seq_cst);
    if (m_nSleepers.load(std::memory_order_seq_cst) > 0) m_Value.notify_all();
  }

  // Adds uDelta and returns the value before, waking the waiters as Store does.
  std::uint32_t Add(std::uint32_t uDelta) {
    const std::uint32_t uOld = m_Value.fetch_add(uDelta, std::memory_order_seq_cst);
    if (m_nSleepers.load(std::memory_order_seq_cst) > 0) m_Value.notify_all();
    return uOld;
  }

  // Waits until the value is no longer uOld and returns what it is then.
  std::uint32_t WaitWhile(std::uint32_t uOld) {
    for (int i = 0; i < kSpins; ++i) {
      const std::uint32_t u = Load();
      if (u != uOld) return u;
      Pause();
    }
    m_nSleepers.fetch_add(1, std::memory_order_seq_cst);
    std::uint32_t u;
    while ((u = m_Value.load(std::memory_order_seq_cst)) == uOld) m_Value.wait(uOld, std::memory_order_seq_cst);
    m_nSleepers.fetch_sub(1, std::memory_order_relaxed);
    return u;
  }

 private:
  static constexpr int kSpins = 2000;  // some tens of microseconds

  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
  }

  std::atomic<std::uint32_t> m_Value{0};
  std::atomic<int> m_nSleepers{0};
};
