/*
 * Starts one thread per part after the first, runs part 0 and any leftovers itself, then joins the
 * threads, which borrow fnPart until then.
 */
#include "threads/RunInParts.h"

#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "threads/ThreadStart.h"

void RunInParts(int nParts, int n, const std::function<void(int iPart, int i0, int i1)>& fnPart) {
  const auto begin = [&](int iPart) { return static_cast<int>(static_cast<long long>(n) * iPart / nParts); };
  std::vector<std::thread> threads;
  try {
    // Reserved up front so that push_back cannot reallocate, and throw, while holding a running
    // thread.
    threads.reserve(static_cast<std::size_t>(nParts > 1 ? nParts - 1 : 0));
    for (int iPart = 1; iPart < nParts; ++iPart) {
      const int i0 = begin(iPart), i1 = begin(iPart + 1);
      threads.push_back(StartThread([&fnPart, iPart, i0, i1] { fnPart(iPart, i0, i1); }));
    }
  } catch (const std::system_error&) {  // no more threads to be had: the calling thread runs the rest
  } catch (const std::bad_alloc&) {
  }
  // With 7 parts and 2 threads started, parts 3 to 6 are left for the calling thread.
  const int iNotStarted = static_cast<int>(threads.size()) + 1;
  fnPart(0, begin(0), begin(1));
  for (int iPart = iNotStarted; iPart < nParts; ++iPart) fnPart(iPart, begin(iPart), begin(iPart + 1));
  for (std::thread& thread : threads) thread.join();
}

int PartsFor(int nThreads, int n, int nMinPerPart) {
  // nMinPerPart must not be zero. 9 items at 10 per part give 0, raised to 1 below.
  const int nMost = n / nMinPerPart;
  const int nParts = nThreads < nMost ? nThreads : nMost;
  return nParts > 1 ? nParts : 1;
}
