/*
 * Turns the soft address-space limit into a yes or no and holds malloc to one arena on yes; a
 * failed query counts as no limit.
 */
#include "cli/AddressSpaceLimit.h"

#include <malloc.h>
#include <sys/resource.h>

namespace AddressSpaceLimit {

bool Set() {
  struct rlimit limit {};
  return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

void FitMalloc() {
  if (Set()) mallopt(M_ARENA_MAX, 1);
}

}  // namespace AddressSpaceLimit
