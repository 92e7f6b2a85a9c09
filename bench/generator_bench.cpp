// Throughput of the generator core: band-pass noise, white noise and a sine, for blocks of 10 s and
// 10 min at 44100 samples per second, with the progress stepped as in the window (a null bar here).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "block/Block.h"
#include "platform/TProgressWrapper.h"
#include "signal/WaveSignal.h"
#include "source/CreateCommand.h"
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

// The create command's whole conversion into 16-bit samples (1000 Hz, band 400 Hz): CreateCommand::Fill,
// which generates the source twice, against the designed way, sample by sample into a block, then
// SetFromBlock. Counter "same" is 1 when both give the same samples.
void BM_CreateBandPass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0) * 44100);
  WaveSignal signal(nullptr);
  RandomSource::Seed(1);
  for (auto _ : state) {
    CreateCommand::Fill(signal, static_cast<double>(state.range(0)), 1000, 400, nullptr,
                        GeneratorSeeding::ContinueSequence);
    benchmark::DoNotOptimize(signal.GetData(0));
    benchmark::ClobberMemory();
  }
  RandomSource::Seed(3);
  CreateCommand::Fill(signal, static_cast<double>(state.range(0)), 1000, 400, nullptr,
                      GeneratorSeeding::ContinueSequence);
  RandomSource::Seed(3);
  Block block(n);
  SampleBySample(block, 1000 / kRate, 400 / kRate);
  WaveSignal plain(nullptr);
  plain.SetLength(n);
  plain.SetFromBlock(block, 44100);
  state.counters["same"] = std::memcmp(signal.GetData(0), plain.GetData(0), sizeof(std::int16_t) * n) == 0;
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CreateBandPassSampleBySample(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0) * 44100);
  WaveSignal signal(nullptr);
  RandomSource::Seed(1);
  for (auto _ : state) {
    Block block(n);
    SampleBySample(block, 1000 / kRate, 400 / kRate);
    signal.SetLength(n);
    signal.SetFromBlock(block, 44100);
    benchmark::DoNotOptimize(signal.GetData(0));
    benchmark::ClobberMemory();
  }
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// Arguments: seconds of sound.
BENCHMARK(BM_BandPassNoise)->Arg(10)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BandPassNoiseSampleBySample)->Arg(10)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WhiteNoise)->Arg(10)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sine)->Arg(10)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CreateBandPass)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CreateBandPassSampleBySample)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
