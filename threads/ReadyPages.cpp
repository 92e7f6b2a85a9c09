/*
 * Threads draw 32 MB stretches from a shared atomic address until the range runs out, so a faster
 * thread takes more.
 */
#include "threads/ReadyPages.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "threads/RunInParts.h"

void MakePagesReady(void* p, std::size_t nBytes, int nThreads) {
  constexpr std::uintptr_t kPage = 4096;
  constexpr std::uintptr_t kStretch = 32u << 20;
  // The start rounds up and the end down, leaving only whole pages inside the buffer.
  const std::uintptr_t uBegin = (reinterpret_cast<std::uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t uEnd = (reinterpret_cast<std::uintptr_t>(p) + nBytes) & ~(kPage - 1);
  if (uEnd <= uBegin + 2 * kStretch) return;
  // Rounded up: 65 MB makes 3 stretches, hence at most 3 threads.
  const int nStretches = static_cast<int>((uEnd - uBegin + kStretch - 1) / kStretch);
  std::atomic<std::uintptr_t> uNext{uBegin};
  RunInParts(PartsFor(std::min(nThreads, 8), nStretches, 1), nStretches, [&](int, int, int) {
    for (std::uintptr_t u = uNext.fetch_add(kStretch); u < uEnd; u = uNext.fetch_add(kStretch))
      madvise(reinterpret_cast<void*>(u), std::min(kStretch, uEnd - u), MADV_POPULATE_WRITE);
  });
}
