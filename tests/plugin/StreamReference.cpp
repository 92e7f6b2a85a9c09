#include "tests/plugin/StreamReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "block/Block.h"
#include "rhythm/EnvelopeShapes.h"
#include "rhythm/RhythmStream.h"
#include "rhythm/SeamlessCo.h"
#include "source/Generator.h"
#include "source/RandomSource.h"

namespace streamreference {

std::vector<std::pair<unsigned, double>> Settings(int iKind) {
  return {{ppKind, iKind},           {ppPeriod, kPeriod},   {ppMaxDelay, kMaxDelayMs}, {ppTimeDev, kTimeDevPct},
          {ppMagnDev, kMagnDevPct},  {ppModFreq, kModFreq}, {ppModBand, kModBand},     {ppSeed, kSeed},
          {ppGain, kGainDb},         {ppShape, kShape}};
}

std::vector<std::vector<float>> Input(int nChannels) {
  std::vector<std::vector<float>> in(nChannels, std::vector<float>(kFrames));
  for (int ch = 0; ch < nChannels; ++ch)
    for (int i = 0; i < kFrames; ++i)
      in[ch][i] = static_cast<float>(std::round(12000 * std::sin(2 * M_PI * (97 + 60 * ch) * i / kFs) +
                                                3000 * std::sin(0.37 * i + ch)) /
                                     32768.0);
  return in;
}

std::vector<std::vector<float>> Expected(const std::vector<std::vector<float>>& in, int iKind, int& iLatency) {
  const int nChannels = static_cast<int>(in.size());
  RandomSource::Seed(static_cast<std::uint32_t>(kSeed));
  Block modulator;
  if (iKind == rkFrequency || iKind == rkAmpFreq) {
    modulator.Resize(static_cast<int>(kPeriod * kFs));
    EXPECT_EQ(GenerateSource(modulator, kModFreq / kFs, kModBand / kFs, nullptr, GeneratorSeeding::ContinueSequence),
              GeneratorResult::Ok);
    BlockMinMax mm;
    modulator.MinMax(mm);
    modulator *= 1 / mm.dMax;
  }
  SeamlessCo envelope(369, 0.5);
  SetEnvelopeShape(envelope, EnvelopeShape::Sine);
  RhythmStreamSetup setup;
  setup.nChannels = nChannels;
  setup.dFs = kFs;
  setup.params.dPeriod = kPeriod;
  setup.params.dTimeDev = kTimeDevPct * 0.01;
  setup.params.dMagnDev = kMagnDevPct * 0.01;
  setup.params.dMaxDelay = kMaxDelayMs * 0.001 * kFs;
  setup.params.iKind = iKind;
  RhythmStream<double> stream(setup, envelope, modulator);
  iLatency = stream.Latency();

  std::vector<std::vector<double>> units(nChannels, std::vector<double>(kFrames));
  std::vector<std::vector<float>> values(nChannels, std::vector<float>(kFrames));
  std::vector<const double*> pIn;
  std::vector<float*> pOut;
  for (int ch = 0; ch < nChannels; ++ch) {
    for (int i = 0; i < kFrames; ++i) units[ch][i] = in[ch][i] * 32768.0;
    pIn.push_back(units[ch].data());
    pOut.push_back(values[ch].data());
  }
  const int nOut = stream.Process(pIn.data(), kFrames, pOut.data());
  EXPECT_EQ(nOut, kFrames - iLatency);
  const double dScale = std::pow(10.0, kGainDb / 20.0) / 32768.0;
  for (auto& channel : values) {
    channel.resize(nOut);
    for (float& f : channel) f = static_cast<float>(f * dScale);
  }
  return values;
}

int CountWrong(const std::vector<float>& out, const std::vector<float>& expected, int iLatency, int& iFirst) {
  int nWrong = 0;
  iFirst = -1;
  for (int i = 0; i < static_cast<int>(out.size()); ++i) {
    const float fWant = i < iLatency ? 0.0f : expected[i - iLatency];
    if (out[i] != fWant && nWrong++ == 0) iFirst = i;
  }
  return nWrong;
}

}  // namespace streamreference
