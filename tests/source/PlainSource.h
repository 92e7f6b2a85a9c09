#pragma once

#include <gtest/gtest.h>

#include "block/Block.h"
#include "source/CFilter.h"
#include "source/RandomSource.h"
#include "source/SineOscillator.h"

// The generator's sources done the plain way, one sample at a time from the random source as it stands:
// the draws, the filter after its 10000-value settling run, or the oscillator; then the mean removed.
// What the generator and the Create command must give.
enum class PlainKind { White, BandPass, Sine };

inline Block PlainSource(PlainKind eKind, int n, double dFreq, double dBand) {
  Block b(n);
  if (eKind == PlainKind::Sine) {
    SineOscillator osc(32767.0, 6.283185307179586 * dFreq, 0.0);
    for (int j = 0; j < n; ++j) osc.Next(b[j]);
  } else if (eKind == PlainKind::BandPass) {
    CFilter f;
    EXPECT_TRUE(f.Design(dFreq, dBand, 20));
    f.Reset();
    for (int i = 0; i < 10000; ++i) f.Process(RandomSource::Draw());
    for (int j = 0; j < n; ++j) b[j] = f.Process(RandomSource::Draw());
  } else {
    for (int j = 0; j < n; ++j) b[j] = RandomSource::Draw();
  }
  b.RemoveMean();
  return b;
}
