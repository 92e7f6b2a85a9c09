#pragma once

#include <functional>

// Runs fnPart(iPart, i0, i1) over nParts contiguous parts of [0, n) at once, and returns when all are done:
// part 0 on the calling thread, the others on threads of their own (through StartThread). A part whose
// thread cannot be started (std::system_error or std::bad_alloc) runs on the calling thread after part 0,
// so every part runs whatever the machine allows. Parts may run at once: fnPart must write only what its
// own part owns, and must not throw.
void RunInParts(int nParts, int n, const std::function<void(int iPart, int i0, int i1)>& fnPart);

// How many parts of at least nMinPerPart items n makes, at most nThreads and at least 1.
int PartsFor(int nThreads, int n, int nMinPerPart);
