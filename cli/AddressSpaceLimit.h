#pragma once

// A limit on the process's address space (ulimit -v, RLIMIT_AS) counts what is only reserved, not used:
// a thread's malloc arena reserves 64 MB of it, a cached thread stack its whole size.
namespace AddressSpaceLimit {

// Whether the process runs under such a limit.
bool Set();

// Under one, malloc keeps to one arena: the reservations of the others would take room that holds
// nothing. Called at the start, before any thread. Without a limit nothing changes.
void FitMalloc();

}  // namespace AddressSpaceLimit
