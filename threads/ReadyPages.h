#pragma once

#include <cstddef>
#include <vector>

// The pages of [p, p + nBytes) made ready for writing by the kernel, a stretch per thread on up to
// nThreads threads, rather than one fault at a time on the thread that first writes them. Only for 64 MB
// or more; a no-op where the kernel does not know the advice. Threads that do not start are done without.
void MakePagesReady(void* p, std::size_t nBytes, int nThreads);

// v becomes n zeros, its pages made ready first: the one thread that writes the zeros then runs at the
// memory's speed instead of the page faults'.
template <class T>
void ZerosOnReadyPages(std::vector<T>& v, std::size_t n, int nThreads) {
  v.clear();
  v.reserve(n);
  MakePagesReady(v.data(), n * sizeof(T), nThreads);
  v.resize(n);
}
