#pragma once

#include <limits>

#include "source/CFilter.h"
#include "source/Generator.h"
#include "source/RandomSource.h"
#include "source/SineOscillator.h"

// The generator's source as a stream: the values GenerateSource stores, before the mean is removed,
// handed out a chunk at a time in order. A mark taken of it (with the shared random source's state) lets a
// caller go over the same values again without keeping them.
class SourceStream {
 public:
  // Designs the filter or sets up the oscillator for dFreq and dBand (cycles per sample), as
  // GenerateSource chooses; Result tells whether the source can run at all.
  SourceStream(double dFreq, double dBand);
  GeneratorResult Result() const { return m_eResult; }

  // Seeds the random source by the policy and, for band-pass noise, runs the 10000 settling values:
  // the state before the first stored value. Only for a stream whose Result is Ok.
  void Start(GeneratorSeeding eSeeding);
  // The next n values.
  void Next(double* p, int n);

  struct Mark {
    CFilter filter;
    SineOscillator osc;
    RandomSource::State random;
  };
  Mark Save() const;
  void Restore(const Mark& mark);

 private:
  enum class Kind { White, BandPass, Sine };
  Kind m_eKind;
  GeneratorResult m_eResult;
  CFilter m_Filter;
  SineOscillator m_Osc;
};

// The sum of values in index order (Block::Sum's) and their extremes. A value that is not finite makes
// the sum so, whatever the extremes then hold.
struct SourceTotals {
  double dSum = 0.0;
  double dMin = std::numeric_limits<double>::infinity();
  double dMax = -std::numeric_limits<double>::infinity();
  void Add(const double* p, int n);  // the next n values
};
