// Throughput of the generator core: band-pass noise, white noise and a sine, for blocks of 10 s and
// 10 min at 44100 samples per second, with the progress stepped as in the window (a null bar here).

#include <benchmark/benchmark.h>

#include "block/Block.h"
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
void BM_WhiteNoise(benchmark::State& state) { Generate(state, 0, 0); }
void BM_Sine(benchmark::State& state) { Generate(state, 1000 / kRate, 0); }

}  // namespace

// Arguments: seconds of sound.
BENCHMARK(BM_BandPassNoise)->Arg(10)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WhiteNoise)->Arg(10)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sine)->Arg(10)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
