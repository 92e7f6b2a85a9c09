/*
 * Turns the reported core count, which may be 0 when unknown, into a usable thread count.
 */
#include "rhythm/RhythmThreads.h"

#include <thread>

int DefaultRhythmThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : (n > kMaxRhythmThreads ? kMaxRhythmThreads : static_cast<int>(n));
}
