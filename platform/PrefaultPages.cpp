#include "platform/PrefaultPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void PrefaultForWriting(void* p, std::size_t nBytes) {
#ifdef MADV_POPULATE_WRITE
  static const std::uintptr_t uPage = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // madvise takes whole pages: only those inside the range, so no neighbour's page is touched.
  const std::uintptr_t uBegin = (reinterpret_cast<std::uintptr_t>(p) + uPage - 1) & ~(uPage - 1);
  const std::uintptr_t uEnd = (reinterpret_cast<std::uintptr_t>(p) + nBytes) & ~(uPage - 1);
  if (uEnd > uBegin) madvise(reinterpret_cast<void*>(uBegin), uEnd - uBegin, MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)nBytes;
#endif
}
