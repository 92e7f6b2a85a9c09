/*
 * Stands in for pthread_create across the whole program: while a flag set by NoNewThreads is up,
 * calls are counted and refused, otherwise they go on to the next definition.
 */
#include "tests/soundfile/ThreadStartFailure.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<bool> g_bRefuse{false};
std::atomic<int> g_nRefused{0};

using CreateFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

}  // namespace

// This program's pthread_create comes before the C library's (and a sanitizer's, which comes next).
extern "C" int pthread_create(pthread_t* pThread, const pthread_attr_t* pAttr, void* (*fnStart)(void*),
                              void* pArg) {
  if (g_bRefuse) {
    ++g_nRefused;
    return EAGAIN;
  }
  static const CreateFn fnNext = reinterpret_cast<CreateFn>(dlsym(RTLD_NEXT, "pthread_create"));
  return fnNext ? fnNext(pThread, pAttr, fnStart, pArg) : EAGAIN;
}

// The flag doesn't nest: of two living objects, the first destroyed lets threads start again.
NoNewThreads::NoNewThreads() { g_bRefuse = true; }
NoNewThreads::~NoNewThreads() { g_bRefuse = false; }
int NoNewThreads::Refused() { return g_nRefused; }
