// Distortion's clipping level: RecentPeak rescanning the 20 samples before each one, against
// SlidingPeaks over the same 10 minutes at 44100 Hz, taken in ranges of 2048 samples as the pass's
// blocks take them. Counter "same" is 1 when both give the same peaks for every sample.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "rhythm/RecentPeak.h"
#include "rhythm/SlidingPeak.h"

namespace {

constexpr int kSamples = 26460000;
constexpr int kRange = 2048;

// Two tones plus noise, like the rhythm benchmark's input.
const std::vector<std::int16_t>& Signal() {
  static const std::vector<std::int16_t> s = [] {
    std::vector<std::int16_t> v(kSamples);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> noise(-2000, 2000);
    for (int i = 0; i < kSamples; ++i)
      v[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
          12000 * std::sin(i * 0.0627) + 9000 * std::sin(i * 0.00517) + noise(rng));
    return v;
  }();
  return s;
}

template <class Fill>
void Run(benchmark::State& state, Fill fnFill) {
  const std::int16_t* s = Signal().data();
  std::vector<int> peaks(kRange);
  long long llSum = 0;
  for (auto _ : state) {
    for (int c0 = 0; c0 < kSamples; c0 += kRange) {
      const int c1 = c0 + kRange < kSamples ? c0 + kRange : kSamples;
      fnFill(s, c0, c1, peaks.data());
      llSum += peaks[0];
      benchmark::DoNotOptimize(peaks.data());
      benchmark::ClobberMemory();
    }
  }
  benchmark::DoNotOptimize(llSum);
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(kSamples), benchmark::Counter::kIsIterationInvariantRate);
}

void Rescan(const std::int16_t* s, int c0, int c1, int* pPeaks) {
  for (int i = c0; i < c1; ++i) pPeaks[i - c0] = RecentPeak(s, i);
}

void BM_RecentPeakRescan(benchmark::State& state) { Run(state, Rescan); }

void Sliding(const std::int16_t* s, int c0, int c1, int* pPeaks) { SlidingPeaks(s, c0, c1, pPeaks); }

void BM_SlidingPeaks(benchmark::State& state) {
  Run(state, Sliding);
  const std::int16_t* s = Signal().data();
  std::vector<int> a(kRange), b(kRange);
  bool bSame = true;
  for (int c0 = 0; c0 < kSamples && bSame; c0 += kRange) {
    const int c1 = c0 + kRange < kSamples ? c0 + kRange : kSamples;
    Rescan(s, c0, c1, a.data());
    SlidingPeaks(s, c0, c1, b.data());
    bSame = std::equal(a.begin(), a.begin() + (c1 - c0), b.begin());
  }
  state.counters["same"] = bSame ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_RecentPeakRescan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlidingPeaks)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
