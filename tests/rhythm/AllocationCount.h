#pragma once

// The number of times operator new has run in this test program (AllocationCount.cpp replaces it), and
// whether it is counted at all: under the address sanitizer the sanitizer's own operator new stays, since
// the libraries' allocations would otherwise meet a delete that is not theirs.
long long AllocationCount();
bool AllocationsCounted();
// The same, counted on the calling thread only: what a thread allocated while others went on allocating.
long long ThreadAllocationCount();
