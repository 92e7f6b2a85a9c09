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
