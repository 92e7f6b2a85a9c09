#include "rhythm/EnvelopeFromSound.h"

#include <cmath>
#include <vector>

#include "rhythm/SeamlessCo.h"

namespace {

template <class Sample>
EnvelopeFromSoundResult FromSamples(const Sample* pSamples, std::size_t nSamples, double L, SeamlessCo& envelope) {
  const int W = envelope.GetCount();
  if (!(L >= 1) || !(nSamples / L >= 1)) return EnvelopeFromSoundResult::ShorterThanOnePeriod;
  if (L < W) return EnvelopeFromSoundResult::PeriodTooShort;
  const double dWholePeriods = std::floor(nSamples / L);

  // Per period the bins' sums and counts; each whole period adds its W means to the total.
  std::vector<double> sums(W, 0.0), means(W, 0.0);
  std::vector<std::int64_t> counts(W, 0);
  bool bEmptyBin = false;
  const auto endPeriod = [&] {
    for (int b = 0; b < W; ++b) {
      if (counts[b] == 0) bEmptyBin = true;
      else means[b] += sums[b] / static_cast<double>(counts[b]);
      sums[b] = 0;
      counts[b] = 0;
    }
  };
  double dPeriod = 0;  // the period of the samples being summed
  for (std::size_t k = 0; k < nSamples; ++k) {
    const double dK = static_cast<double>(k);
    const double r = std::fmod(dK, L);  // exact: k - m L for the whole quotient m
    const double m = std::round((dK - r) / L);
    if (m != dPeriod) {
      endPeriod();
      dPeriod = m;
    }
    if (m >= dWholePeriods) break;
    int b = static_cast<int>(std::floor(W * r / L));
    if (b >= W) b = W - 1;  // r just below L can round up to the next bin
    sums[b] += std::fabs(static_cast<double>(pSamples[k]));
    ++counts[b];
  }
  if (dPeriod < dWholePeriods) endPeriod();  // the sound ends exactly at a period boundary
  if (bEmptyBin) return EnvelopeFromSoundResult::PeriodTooShort;

  double dLargest = 0;
  for (int b = 0; b < W; ++b) {
    means[b] /= dWholePeriods;
    if (means[b] > dLargest) dLargest = means[b];
  }
  if (dLargest == 0) return EnvelopeFromSoundResult::Silent;
  for (int b = 0; b < W; ++b) envelope[b] = means[b] / dLargest;
  envelope.Redraw();
  return EnvelopeFromSoundResult::Ok;
}

}  // namespace

void LevelsToGainLaw(SeamlessCo& envelope) {
  const double dLog20 = std::log(20.0);
  for (int b = 0; b < envelope.GetCount(); ++b) {
    const double dA = 1 + std::log(envelope[b]) / dLog20;  // log(0) is -inf: the floor
    envelope[b] = dA < 0 ? 0.0 : (dA > 1 ? 1.0 : dA);
  }
  envelope.Redraw();
}

EnvelopeFromSoundResult EnvelopeFromSound(const std::int16_t* pSamples, std::size_t nSamples, double dPeriodSamples,
                                          SeamlessCo& envelope) {
  return FromSamples(pSamples, nSamples, dPeriodSamples, envelope);
}

EnvelopeFromSoundResult EnvelopeFromSound(const double* pSamples, std::size_t nSamples, double dPeriodSamples,
                                          SeamlessCo& envelope) {
  return FromSamples(pSamples, nSamples, dPeriodSamples, envelope);
}
