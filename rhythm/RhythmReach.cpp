/*
 * Bounds how far a pass reads around a sample, from its settings alone. Interval arithmetic takes
 * the magnitudes' range to the seam's, then to A's, and from that to the largest shift for the
 * kind. RhythmStream sizes its buffers and latency from the result, so a bound too small would
 * change its values.
 */
#include "rhythm/RhythmReach.h"

#include <algorithm>
#include <cmath>

#include "block/Block.h"
#include "rhythm/ApplyRhythmKernel.h"
#include "rhythm/SeamlessCo.h"

namespace {

constexpr int kNodeReach = 14;  // 12 nodes, the rounding to the nearest node, the positions' own rounding

int Capped(double dReach) {
  if (!(dReach >= 0)) return RhythmReach::kMaxReach;  // NaN
  // The comparison is made in double, so a huge reach never gets cast to int.
  const double d = std::ceil(dReach) + kNodeReach;
  return d < RhythmReach::kMaxReach ? static_cast<int>(d) : RhythmReach::kMaxReach;
}

}  // namespace

RhythmReach ReachOf(const RhythmParameters& params, const SeamlessCo& envelope, const Block& modulator) {
  RhythmReach reach;
  const int iKind = params.iKind;
  if (iKind == rkAmplitude) return reach;
  if (iKind == rkDistortion) {
    reach.iBehind = 20;
    return reach;
  }
  const double dHalfDev = std::fabs(params.dMagnDev) / 2;
  const double dMagLo = 1 - dHalfDev, dMagHi = 1 + dHalfDev;
  // Negated so that a NaN deviation also takes the maximum reach.
  if (!(dMagLo > 0) || !std::isfinite(params.dMaxDelay)) {
    reach.iAhead = reach.iBehind = RhythmReach::kMaxReach;
    return reach;
  }
  // The envelope's values: its points, the seam it has, and the seams the magnitudes can set.
  const double* p = envelope.Data();
  const int nPoints = envelope.GetCount() + 1;
  double eLo = p[0], eHi = p[0];
  for (int i = 0; i < nPoints; ++i) {
    eLo = std::min(eLo, p[i]);
    eHi = std::max(eHi, p[i]);
  }
  // The seam is p[0] * next / current magnitude, so opposite extremes bound it: deviation 0.5
  // gives 0.75 to 1.25, hence factors 0.6 and about 1.67.
  const double dSeamA = p[0] * (dMagLo / dMagHi), dSeamB = p[0] * (dMagHi / dMagLo);
  eLo = std::min({eLo, dSeamA, dSeamB});
  eHi = std::max({eHi, dSeamA, dSeamB});
  // A within the products, and 0; widened for the single-precision weights of the interpolation.
  double aLo = std::min({0.0, eLo * dMagLo, eLo * dMagHi});
  double aHi = std::max({0.0, eHi * dMagLo, eHi * dMagHi});
  const double dSlack = 1e-6 * std::max(std::fabs(aLo), std::fabs(aHi)) + 1e-12;
  aLo -= dSlack;
  aHi += dSlack;
  const double D = params.dMaxDelay;
  if (iKind == rkDetonation || iKind == rkAmpDet) {
    // Both ends of A are tried because a negative D swaps the directions. With A in [0, 1] and D =
    // 1000, the slack makes 500.001, so 501 + 14 = 515.
    reach.iAhead = Capped(std::max({0.0, (0.5 - aLo) * D, (0.5 - aHi) * D}));
    reach.iBehind = Capped(std::max({0.0, (aHi - 0.5) * D, (aLo - 0.5) * D}));
    return reach;
  }
  double dModPeak = 0;
  for (int i = 0; i < modulator.GetSize(); ++i) dModPeak = std::max(dModPeak, std::fabs(modulator.Data()[i]));
  // The smallest gain gives the widest shift; 1 is included for samples before A is first set.
  const double dGainLo = std::min(1.0, RhythmGain(aLo, params.dDepth));
  const double dShift = dModPeak * std::fabs(D) / (dGainLo + 0.0001) * (1 + 1e-9);
  reach.iAhead = reach.iBehind = Capped(dShift);
  return reach;
}
