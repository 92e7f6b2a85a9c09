// WaveSignal::SetFromFloats on the rhythm pass's output for 10 minutes at 44100 Hz, against the plain
// three-pass reference (tests/support/PlainSetFromFloats.h). Counter "same" is 1 when both give the same
// samples.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "signal/WaveSignal.h"
#include "tests/support/PlainSetFromFloats.h"

namespace {

constexpr int kSamples = 26460000;

// The fixed seed gives both benchmarks the same floats in each run. The static is filled on the
// first call, which is why each benchmark calls this once before its loop.
const std::vector<float>& Output() {
  static const std::vector<float> v = [] {
    std::vector<float> out(kSamples);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> noise(-3000, 3000);
    for (int i = 0; i < kSamples; ++i)
      out[static_cast<std::size_t>(i)] = static_cast<float>(9000 * std::sin(i * 0.0627)) + noise(rng);
    return out;
  }();
  return v;
}

void BM_SetFromFloatsPlain(benchmark::State& state) {
  Output();  // made before the timing
  std::vector<std::int16_t> samples(kSamples);
  for (auto _ : state) {
    benchmark::DoNotOptimize(PlainSetFromFloats(Output().data(), kSamples, samples.data()));
    // Makes the compiler assume that the samples are read, so it cannot drop the writes to them.
    benchmark::ClobberMemory();
  }
  // The library multiplies the value by the iterations and divides by the time: 50 ms per
  // iteration would show about 529 million samples per second.
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(kSamples), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SetFromFloats(benchmark::State& state) {
  Output();
  WaveSignal signal(nullptr);
  // SetFromFloats gets a pointer and a rate but no count, so the length has to be set first.
  signal.SetLength(kSamples);
  for (auto _ : state) {
    benchmark::DoNotOptimize(signal.SetFromFloats(Output().data(), 44100));
    benchmark::ClobberMemory();
  }
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(kSamples), benchmark::Counter::kIsIterationInvariantRate);
  // Compared after the loop, outside the timing, on what the last iteration left in the signal.
  std::vector<std::int16_t> plain(kSamples);
  PlainSetFromFloats(Output().data(), kSamples, plain.data());
  bool bSame = true;
  for (int i = 0; i < kSamples; ++i) bSame = bSame && *signal.GetData(i) == plain[static_cast<std::size_t>(i)];
  state.counters["same"] = bSame ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_SetFromFloatsPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetFromFloats)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
