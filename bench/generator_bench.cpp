// Throughput of the generator core: band-pass noise, white noise and a sine, for blocks of 10 s and
// 10 min at 44100 samples per second, with the progress stepped as in the window (a null bar here).

#include <benchmark/benchmark.h>

#include <cstring>

#include "block/Block.h"
#include "platform/TProgressWrapper.h"
#include "source/CFilter.h"
#include "source/Generator.h"
#include "source/RandomSource.h"

namespace {

constexpr double kRate = 44100.0;

void Generate(benchmark::State& state, double dFreq, double dBand) {
  const int n = static_cast<int>(state.range(0) * 44100);
  Block block(n);
  RandomSource::Seed(1);
  for (auto _ : state) {
    GenerateSource(block, dFreq, dBand, nullptr, GeneratorSeeding::ContinueSequence);
    benchmark::DoNotOptimize(block.Data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(n));
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BandPassNoise(benchmark::State& state) { Generate(state, 1000 / kRate, 400 / kRate); }

// The baseline: band-pass noise drawn and filtered sample by sample through CFilter::Process, in the
// designed order. Counter "same" is 1 when its block equals GenerateSource's bit for bit.
void SampleBySample(Block& block, double dFreq, double dBand) {
  const int n = block.GetSize();
  TProgressWrapper progress(nullptr, n);
  CFilter filter;
  filter.Design(dFreq, dBand, 20);
  filter.Reset();
  for (int i = 0; i < 10000; ++i) filter.Process(RandomSource::Draw());
  for (int j = 0; j < n; ++j) {
    progress.Step();
    block[j] = filter.Process(RandomSource::Draw());
  }
  block.RemoveMean();
}

void BM_BandPassNoiseSampleBySample(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0) * 44100);
  Block block(n);
  RandomSource::Seed(1);
  for (auto _ : state) {
    SampleBySample(block, 1000 / kRate, 400 / kRate);
    benchmark::DoNotOptimize(block.Data());
    benchmark::ClobberMemory();
  }
  Block fast(n);
  RandomSource::Seed(2);
  GenerateSource(fast, 1000 / kRate, 400 / kRate, nullptr, GeneratorSeeding::ContinueSequence);
  RandomSource::Seed(2);
  SampleBySample(block, 1000 / kRate, 400 / kRate);
  state.counters["same"] = std::memcmp(fast.Data(), block.Data(), sizeof(double) * n) == 0;
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(n));
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}
void BM_WhiteNoise(benchmark::State& state) { Generate(state, 0, 0); }
void BM_Sine(benchmark::State& state) { Generate(state, 1000 / kRate, 0); }

}  // namespace

// Arguments: seconds of sound.
BENCHMARK(BM_BandPassNoise)->Arg(10)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BandPassNoiseSampleBySample)->Arg(10)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WhiteNoise)->Arg(10)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sine)->Arg(10)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
