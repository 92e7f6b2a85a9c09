#include "rhythm/RhythmInOrder.h"

#include "rhythm/Deviate.h"

namespace rhythmpass {

namespace {

// The first sample in [i, iEnd) at which the current period is over (iEnd if none). For fs > 0 the time
// within the period never decreases with the index, so a galloping search finds it with a few
// divisions, each the very one the in-order pass makes; otherwise every sample is tried.
template <class T>
int NextBoundary(const PassInputs<T>& in, const SequentialState& st, int i, int iEnd) {
  const auto bReached = [&](int j) { return TimeAt(in, st.dT0, j) >= st.dPcur; };
  if (!(in.dFs > 0)) {
    while (i < iEnd && !bReached(i)) ++i;
    return i;
  }
  if (i >= iEnd || bReached(i)) return i;
  if (!bReached(iEnd - 1)) return iEnd;
  int iLo = i, iHi = iEnd - 1, iStep = 1;  // not reached at iLo, reached at iHi
  while (iLo + iStep < iHi && !bReached(iLo + iStep)) {
    iLo += iStep;
    iStep *= 2;
  }
  if (iLo + iStep < iHi) iHi = iLo + iStep;
  while (iHi - iLo > 1) {
    const int iMid = iLo + (iHi - iLo) / 2;
    (bReached(iMid) ? iHi : iLo) = iMid;
  }
  return iHi;
}

}  // namespace

template <class T>
int RunInOrder(const PassInputs<T>& in, SequentialState& st, SeamlessCo& envelope, TProgressWrapper& progress,
               Slice& slice, int iStart, int nMax) {
  const RhythmParameters& prm = in.params;
  const T* s = in.pControl;
  const int iEnd = iStart + nMax;
  slice.iStart = iStart;
  slice.nSegments = 0;
  slice.iUnit = 0;
  const bool bSetBefore = st.bSet;
  int i = iStart;
  while (i < iEnd && slice.nSegments < kMaxSegments) {
    double t = TimeAt(in, st.dT0, i);
    if (t >= st.dPcur) {
      const double x = s[i - in.iFirst];
      // Several boundaries may fall on one sample; each draws anew.
      while (t >= st.dPcur) {
        if (!st.bHeldKnown) {  // a hold begins: fix the last A while its seam is still in place
          st.dHeldA = envelope.ValueAt(st.dLastT / st.dLastPcur) * st.dLastMag;
          st.bHeldKnown = true;
        }
        t = t - st.dPcur;
        st.clock.Next(st.dT0, st.dPcur);
        st.dMagCur = st.dMagNext;
        st.dMagNext = Deviate(prm.dMagnDev, 1);
        UpdateSeam(envelope, st.dMagCur, st.dMagNext);
        st.bHold = true;
        st.bSign = (x >= 0);
      }
    }
    if (i == iStart) slice.dCarryA = st.dHeldA;  // what a hold at the slice's start keeps
    const int iNext = NextBoundary(in, st, i + 1, iEnd);
    // The new period's envelope takes over at the source's next zero crossing.
    int iFree = i;
    if (st.bHold) {
      while (iFree < iNext && (s[iFree - in.iFirst] > 0) == st.bSign) ++iFree;
      if (iFree < iNext) st.bHold = false;
    }
    slice.seg[slice.nSegments++] = {i, iFree, st.dT0, st.dPcur, st.dMagCur, envelope.Data()[in.nPoints - 1], t};
    if (iFree < iNext) {  // the segment's last sample sets A
      st.dLastT = iNext - 1 == i ? t : TimeAt(in, st.dT0, iNext - 1);
      st.dLastPcur = st.dPcur;
      st.dLastMag = st.dMagCur;
      st.bHeldKnown = false;
      if (!st.bSet) {
        st.bSet = true;
        slice.iUnit = iFree - iStart;
      }
    }
    i = iNext;
  }
  slice.iCount = i - iStart;
  if (!bSetBefore && !st.bSet) slice.iUnit = slice.iCount;
  progress.Step(slice.iCount);  // as many single steps would, without a loop the compiler keeps
  return slice.iCount;
}

template int RunInOrder(const PassInputs<std::int16_t>&, SequentialState&, SeamlessCo&, TProgressWrapper&, Slice&,
                        int, int);
template int RunInOrder(const PassInputs<double>&, SequentialState&, SeamlessCo&, TProgressWrapper&, Slice&, int,
                        int);

}  // namespace rhythmpass
