#include "source/SourceStream.h"

namespace {

constexpr int kFilterPower = 20;
constexpr int kSettlingValues = 10000;
constexpr int kChunk = 2048;  // settling values drawn, then filtered, at a time

// A run of the sine on a copy of the oscillator: on the member the compiler would keep the state in
// memory, a round trip per value on the recursion's chain.
__attribute__((noinline)) void SineRun(SineOscillator& osc, double* p, int n) {
  SineOscillator local = osc;
  for (int j = 0; j < n; ++j) local.Next(p[j]);
  osc = local;
}

}  // namespace

SourceStream::SourceStream(double dFreq, double dBand)
    : m_eKind(dBand != 0 || dFreq == 0 ? (dFreq != 0 && dBand != 0 ? Kind::BandPass : Kind::White) : Kind::Sine),
      m_eResult(GeneratorResult::Ok),
      m_Osc(32767.0, m_eKind == Kind::Sine ? 6.283185307179586 * dFreq : 0.0, 0.0) {
  // Designed before anything is touched: a filter whose poles cannot be placed is never run.
  if (m_eKind == Kind::BandPass && !m_Filter.Design(dFreq, dBand, kFilterPower))
    m_eResult = GeneratorResult::FilterDesignFailed;
  if (m_eKind == Kind::Sine && !m_Osc.StepIsFinite()) m_eResult = GeneratorResult::SineStepNotFinite;
}

void SourceStream::Start(GeneratorSeeding eSeeding) {
  if (m_eKind == Kind::Sine) return;  // draws nothing, so it does not reseed
  if (eSeeding == GeneratorSeeding::ReseedFromClock) RandomSource::SeedFromClock();
  if (m_eKind != Kind::BandPass) return;
  m_Filter.Reset();
  double dSettle[kChunk];
  for (int iDone = 0; iDone < kSettlingValues; iDone += kChunk) {
    const int iLen = kSettlingValues - iDone < kChunk ? kSettlingValues - iDone : kChunk;
    RandomSource::DrawMany(dSettle, iLen);
    m_Filter.ProcessBlock(dSettle, iLen);  // outputs discarded: the filter settles
  }
}

// The draws, then the same values through the filter: the values of drawing and filtering sample by
// sample.
void SourceStream::Next(double* p, int n) {
  if (m_eKind == Kind::Sine) {
    SineRun(m_Osc, p, n);
    return;
  }
  RandomSource::DrawMany(p, n);
  if (m_eKind == Kind::BandPass) m_Filter.ProcessBlock(p, n);
}

SourceStream::Mark SourceStream::Save() const { return Mark{m_Filter, m_Osc, RandomSource::Save()}; }

void SourceStream::Restore(const Mark& mark) {
  m_Filter = mark.filter;
  m_Osc = mark.osc;
  RandomSource::Restore(mark.random);
}

// Not inlined: between the calls around it the compiler would keep the running values in memory, a
// round trip per value on the sum's chain.
__attribute__((noinline)) void SourceTotals::Add(const double* p, int n) {
  double s = dSum, lo = dMin, hi = dMax;
  for (int j = 0; j < n; ++j) {
    s += p[j];
    lo = p[j] < lo ? p[j] : lo;
    hi = p[j] > hi ? p[j] : hi;
  }
  dSum = s;
  dMin = lo;
  dMax = hi;
}
