#pragma once

#include <cstddef>
#include <functional>
#include <thread>

// Every thread the core starts is started here, so that a test can make starting fail as a machine out of
// threads does.
//
// StartThread runs fn on a thread of its own, like std::thread's constructor, and throws what it throws:
// std::system_error when the system has no thread to give (or std::bad_alloc). Callers catch both and do
// the work on the calling thread instead. Any thread may call it.
std::thread StartThread(std::function<void()> fn);

// A thread for work that calls little (joining threads, giving memory back, hashing, writing) on a small
// stack, so that it takes little of an address space a limit keeps tight; joined when it is destroyed.
// Starting throws as StartThread does.
class SmallStackThread {
 public:
  static constexpr std::size_t kStackBytes = 256 << 10;

  SmallStackThread() = default;
  explicit SmallStackThread(std::function<void()> fn, std::size_t nStackBytes = kStackBytes);
  ~SmallStackThread() { Join(); }
  SmallStackThread(SmallStackThread&& other) noexcept;
  SmallStackThread& operator=(SmallStackThread&& other) noexcept;
  void Join();

 private:
  struct Started;
  Started* m_pStarted = nullptr;
};

// While one lives, only the next nStarts calls of StartThread (on any thread) start a thread; every later
// one throws std::system_error (resource_unavailable_try_again), as std::thread does when none can be had.
// For tests; one at a time, made and ended on one thread while no other thread starts any.
class ThreadStartLimit {
 public:
  explicit ThreadStartLimit(int nStarts);
  ~ThreadStartLimit();
  ThreadStartLimit(const ThreadStartLimit&) = delete;
  ThreadStartLimit& operator=(const ThreadStartLimit&) = delete;
};
