#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <system_error>
#include <thread>
#include <utility>

#include "threads/ThreadStart.h"

namespace {

// Runs its work on a thread of its own with a small stack, is joined when it goes (also after a move),
// and refuses to start as StartThread does under a limit.
TEST(SmallStackThread, RunsOnItsOwnSmallStackAndIsJoinedWhenItGoes) {
  std::atomic<bool> bRan{false};
  std::thread::id onThread;
  std::size_t nStack = 0;
  {
    SmallStackThread thread([&] {
      onThread = std::this_thread::get_id();
      pthread_attr_t attr;
      pthread_getattr_np(pthread_self(), &attr);
      pthread_attr_getstacksize(&attr, &nStack);
      pthread_attr_destroy(&attr);
      bRan = true;
    });
    SmallStackThread moved = std::move(thread);
    SmallStackThread other;
    other = std::move(moved);
  }
  EXPECT_TRUE(bRan);
  EXPECT_NE(onThread, std::this_thread::get_id());
  EXPECT_GT(nStack, 0u);
  EXPECT_LE(nStack, std::size_t{1} << 20);

  ThreadStartLimit limit(0);
  bool bCalled = false;
  EXPECT_THROW(SmallStackThread([&] { bCalled = true; }), std::system_error);
  EXPECT_FALSE(bCalled);
}

}  // namespace
