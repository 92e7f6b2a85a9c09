#pragma once

#include <cstddef>
#include <cstdint>

class SeamlessCo;

enum class EnvelopeFromSoundResult {
  Ok,
  ShorterThanOnePeriod,  // not one whole period in the sound
  PeriodTooShort,        // a period holds fewer samples than the envelope has points: some would stay empty
  Silent,                // every sample is 0: there is no highest point to scale to 1
};

// The rhythm of a sound as an envelope: the W editable points are the mean absolute sample value in W
// equal bins of each whole period (sample k falls in bin floor(W * (k mod L) / L), L = dPeriodSamples,
// the period in samples, need not be whole), averaged over all whole periods, then divided by the
// largest, so that the highest point is exactly 1. Samples after the last whole period are not used. As
// after any edit the seam keeps its value; the curve is redrawn. Anything but Ok leaves the envelope as it
// was.
EnvelopeFromSoundResult EnvelopeFromSound(const std::int16_t* pSamples, std::size_t nSamples, double dPeriodSamples,
                                          SeamlessCo& envelope);
EnvelopeFromSoundResult EnvelopeFromSound(const double* pSamples, std::size_t nSamples, double dPeriodSamples,
                                          SeamlessCo& envelope);

// The editable points, levels relative to the highest (0..1), replaced by the values the rhythm pass's gain
// law 20^(A - 1) turns back into those levels: A = 1 + log(level) / log(20), clamped to 0..1, so that a
// level more than 26 dB down sits at 0. The seam keeps its value; the curve is redrawn.
void LevelsToGainLaw(SeamlessCo& envelope);
