#pragma once

#include <functional>

// Runs fnPart(iPart, i0, i1) over nParts contiguous parts of [0, n) at once: the first part on the calling
// thread, the others on threads of their own. A part whose thread cannot be started runs on the calling
// thread, so every part runs whatever the machine allows. Returns when all are done.
void RunInParts(int nParts, int n, const std::function<void(int iPart, int i0, int i1)>& fnPart);

// How many parts of at least nMinPerPart items n makes, at most nThreads and at least 1.
int PartsFor(int nThreads, int n, int nMinPerPart);
