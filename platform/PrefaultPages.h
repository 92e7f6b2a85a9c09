#pragma once

#include <cstddef>

// Asks the kernel to back [p, p + nBytes) with writable pages now, in one call, leaving the contents as
// they are. Threads that would otherwise take one fault per page as they first write neighbouring parts
// of a fresh array queue on the same page-table lock. Only advice: where the kernel cannot, nothing
// happens and the pages come on first write as usual.
void PrefaultForWriting(void* p, std::size_t nBytes);
