// The plugin's cost per host block: the engine its audio callback runs, stereo at 48 kHz, every kind,
// as a share of the block's real-time duration (realtime_share 0.01: 1 % of the time the block lasts).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "plugin/RhythmEngine.h"

namespace {

constexpr double kFs = 48000;

void BM_PluginBlock(benchmark::State& state) {
  const int iKind = static_cast<int>(state.range(0));
  const int nFrames = static_cast<int>(state.range(1));
  EngineSettings settings;
  for (unsigned i = 0; i < ppCount; ++i) settings.values[i] = kPluginParameters[i].fDefault;
  settings.values[ppKind] = static_cast<float>(iKind);
  settings.values[ppPeriod] = 0.25f;
  settings.dFs = kFs;
  settings.nChannels = 2;
  RhythmEngine engine(settings);
  std::vector<std::vector<float>> in(2, std::vector<float>(nFrames)), out = in;
  for (int ch = 0; ch < 2; ++ch)
    for (int i = 0; i < nFrames; ++i) in[ch][i] = static_cast<float>(0.5 * std::sin(0.01 * i + ch));
  const float* ppIn[2] = {in[0].data(), in[1].data()};
  float* ppOut[2] = {out[0].data(), out[1].data()};
  for (auto _ : state) {
    engine.Process(ppIn, ppOut, nFrames, 0.0f);
    benchmark::DoNotOptimize(out[0].data());
  }
  state.counters["realtime_share"] =
      benchmark::Counter(nFrames / kFs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_PluginBlock)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {64, 512}})->ArgNames({"kind", "frames"});

// Making an engine, off the audio thread: how long after a change of settings the new ones can take over.
// The Frequency kinds draw a modulator one period long, so their cost grows with the period.
void BM_EngineBuild(benchmark::State& state) {
  EngineSettings settings;
  for (unsigned i = 0; i < ppCount; ++i) settings.values[i] = kPluginParameters[i].fDefault;
  settings.values[ppKind] = static_cast<float>(state.range(0));
  settings.values[ppPeriod] = static_cast<float>(state.range(1)) / 1000;
  settings.dFs = kFs;
  settings.nChannels = 2;
  for (auto _ : state) {
    RhythmEngine engine(settings);
    benchmark::DoNotOptimize(engine.Latency());
  }
}

BENCHMARK(BM_EngineBuild)
    ->ArgsProduct({{0, 2, 4, 5}, {250, 4000}})
    ->ArgNames({"kind", "period_ms"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
