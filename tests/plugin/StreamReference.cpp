/*
 * Produces the sample values that the plugin tests compare a host's output with, by running
 * RhythmStream directly on the same input and settings. The same StreamSettings feed both sides:
 * HostValues turns them into the parameter list a host sends, and PluginOutput into the stream's
 * own setup. RandomSource is shared state that PluginOutput seeds, so the order of the draws after
 * seeding decides the result. The two counting functions then compare sample by sample, with no
 * tolerance.
 */
#include "tests/plugin/StreamReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "block/Block.h"
#include "rhythm/EnvelopeShapes.h"
#include "rhythm/RhythmStream.h"
#include "rhythm/SeamlessCo.h"
#include "source/Generator.h"
#include "source/RandomSource.h"

namespace streamreference {

std::vector<std::pair<unsigned, double>> HostValues(const StreamSettings& s) {
  // The grid fields, the period changes and the shape's points have no entry here; they reach only
  // PluginOutput.
  return {{ppKind, s.iKind},         {ppSync, 0},           {ppPeriod, s.fPeriod},     {ppNote, 6},
          {ppMaxDelay, s.fMaxDelayMs}, {ppTimeDev, s.fTimeDevPct}, {ppMagnDev, s.fMagnDevPct},
          {ppModFreq, s.fModFreq},   {ppModBand, s.fModBand}, {ppSeed, s.fSeed},       {ppGain, s.fGainDb},
          {ppShape, s.iShape}};
}

std::vector<std::pair<unsigned, double>> Settings(int iKind) {
  StreamSettings s;
  s.iKind = iKind;
  return HostValues(s);
}

std::vector<std::vector<float>> Input(int nChannels, int nFrames) {
  std::vector<std::vector<float>> in(nChannels, std::vector<float>(nFrames));
  // Rounding before the division by 32768, a power of two, keeps each float exact, so
  // PluginOutput's multiplication by 32768 restores the whole number. The two sines together stay
  // within 15000.
  for (int ch = 0; ch < nChannels; ++ch)
    for (int i = 0; i < nFrames; ++i)
      in[ch][i] = static_cast<float>(std::round(12000 * std::sin(2 * M_PI * (97 + 60 * ch) * i / kFs) +
                                                3000 * std::sin(0.37 * i + ch)) /
                                     32768.0);
  return in;
}

std::vector<std::vector<float>> PluginOutput(const std::vector<std::vector<float>>& in, const StreamSettings& s,
                                             int iFrom, int& iLatency) {
  const int nChannels = static_cast<int>(in.size());
  const int n = static_cast<int>(in[0].size()) - iFrom;
  // Seeding has to come before the modulator, which takes its values from the same sequence that
  // the stream goes on with.
  RandomSource::Seed(static_cast<std::uint32_t>(s.fSeed));
  Block modulator;
  if (s.iKind == rkFrequency || s.iKind == rkAmpFreq) {
    // One period long: 0.05 s at 48000 gives 2400 frames.
    modulator.Resize(static_cast<int>(s.fPeriod * kFs));
    EXPECT_EQ(GenerateSource(modulator, s.fModFreq / kFs, s.fModBand / kFs, nullptr, GeneratorSeeding::ContinueSequence),
              GeneratorResult::Ok);
    BlockMinMax mm;
    modulator.MinMax(mm);
    modulator *= 1 / mm.dMax;
  }
  // Taken after the modulator and before the stream is built, so that a Reset to an elapsed time
  // starts from this state and not from wherever construction left the sequence.
  const RandomSource::State start = RandomSource::Save();
  SeamlessCo envelope(369, 0.5);
  // The copy takes its length from points alone, so points must not hold more values than the
  // envelope does.
  if (s.iShape == kShapeFromFile)
    std::copy(s.points.begin(), s.points.end(), envelope.Data());
  else
    SetEnvelopeShape(envelope, kEnvelopeShapes[s.iShape].eShape);
  RhythmStreamSetup setup;
  setup.nChannels = nChannels;
  setup.dFs = kFs;
  setup.params.dPeriod = s.fPeriod;
  // Percentages become fractions and the delay becomes frames, 20 ms giving 960, while the period
  // stays in seconds.
  setup.params.dTimeDev = s.fTimeDevPct * 0.01;
  setup.params.dMagnDev = s.fMagnDevPct * 0.01;
  setup.params.dMaxDelay = s.fMaxDelayMs * 0.001 * kFs;
  setup.params.iKind = s.iKind;
  if (s.bGrid) setup.params.eTiming = PeriodTiming::Grid;
  RhythmStream<double> stream(setup, envelope, modulator);
  if (s.dElapsed > 0) {
    RandomSource::Restore(start);
    stream.Reset(s.dElapsed);
  }
  iLatency = stream.Latency();

  std::vector<std::vector<double>> units(nChannels, std::vector<double>(n));
  std::vector<std::vector<float>> values(nChannels, std::vector<float>(n));
  for (int ch = 0; ch < nChannels; ++ch)
    for (int i = 0; i < n; ++i) units[ch][i] = in[ch][iFrom + i] * 32768.0;
  // Fed up to each change of period, the change made between two blocks as the plugin makes it.
  std::vector<std::pair<int, double>> changes = s.periodChanges;
  // This last entry makes the loop feed the frames after the final change. Its period of 0 is not
  // applied, because SetPeriod is called only for iAt < n. The changes must be in ascending order
  // of frame.
  changes.emplace_back(n, 0.0);
  int iIn = 0, nOut = 0;
  for (const auto& [iAt, dPeriod] : changes) {
    const int iTo = std::min(iAt, n);
    std::vector<const double*> pIn;
    std::vector<float*> pOut;
    for (int ch = 0; ch < nChannels; ++ch) {
      pIn.push_back(units[ch].data() + iIn);
      pOut.push_back(values[ch].data() + nOut);
    }
    // Process returns how many frames it gave, which lags behind what it was fed, so input and
    // output positions advance separately.
    nOut += stream.Process(pIn.data(), iTo - iIn, pOut.data());
    iIn = iTo;
    if (iAt < n) stream.SetPeriod(dPeriod);
  }
  EXPECT_EQ(nOut, std::max(0, n - iLatency));
  const double dScale = std::pow(10.0, s.fGainDb / 20.0) / 32768.0;
  for (auto& channel : values) {
    channel.resize(nOut);
    for (float& f : channel) f = static_cast<float>(f * dScale);
    // The zeros and the nOut values add up to n, even when the input is shorter than the latency
    // and nothing came out.
    channel.insert(channel.begin(), std::min(iLatency, n), 0.0f);
  }
  return values;
}

std::vector<std::vector<float>> Expected(const std::vector<std::vector<float>>& in, int iKind, int& iLatency) {
  StreamSettings s;
  s.iKind = iKind;
  auto values = PluginOutput(in, s, 0, iLatency);
  // The bound matters for an input shorter than the latency, where the channel is all zeros and
  // ends up empty.
  for (auto& channel : values) channel.erase(channel.begin(), channel.begin() + std::min<int>(iLatency, channel.size()));
  return values;
}

int CountWrong(const std::vector<float>& out, const std::vector<float>& expected, int iLatency, int& iFirst) {
  int nWrong = 0;
  iFirst = -1;
  for (int i = 0; i < static_cast<int>(out.size()); ++i) {
    const float fWant = i < iLatency ? 0.0f : expected[i - iLatency];
    // The post-increment lets only the first mismatch set iFirst, which stays -1 when everything
    // matches.
    if (out[i] != fWant && nWrong++ == 0) iFirst = i;
  }
  return nWrong;
}

// iWantAt is the frame of out that want[0] belongs to: with iWantAt 2560, out[2560] is compared
// with want[0]. It must not exceed iFrom, and want must reach iTo - iWantAt values.
int CountDiffering(const std::vector<float>& out, const std::vector<float>& want, int iFrom, int iTo, int iWantAt,
                   int& iFirst) {
  int nWrong = 0;
  iFirst = -1;
  for (int i = iFrom; i < iTo; ++i)
    if (out[i] != want[i - iWantAt] && nWrong++ == 0) iFirst = i;
  return nWrong;
}

}  // namespace streamreference
