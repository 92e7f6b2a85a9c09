#pragma once

// The samples a reader may touch: those with indices [iFirst, iEnd), the sample iFirst at pFirst. A whole
// sound is {p, 0, n}; a stream holds a window that moves on through its sound. Indices are the sound's,
// so a read position means the same whichever part of the sound is held.
template <class T>
struct HeldSamples {
  const T* pFirst;
  int iFirst;
  int iEnd;

  bool Holds(long long i) const { return i >= iFirst && i < iEnd; }
  const T& operator[](long long i) const { return pFirst[i - iFirst]; }
};
