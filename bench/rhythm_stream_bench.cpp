// The rhythm stream against the batch pass on one thread, per kind, over 10 minutes of 44.1 kHz mono in
// doubles, fed in blocks of 64, 512 and 65536 frames (what a host, the window's preview and the command
// line would hand it). Run: build-bench/bench/rhythm_stream_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "block/Block.h"
#include "rhythm/ApplyRhythm.h"
#include "rhythm/RhythmStream.h"
#include "rhythm/SeamlessCo.h"
#include "source/RandomSource.h"

namespace {

constexpr double kFs = 44100;
constexpr int kSamples = 26460000;  // 10 minutes
constexpr double kPeriod = 0.25;

// Built once, on the first call, and shared by both benchmarks: about 212 MB of doubles. The
// unsigned generator wraps modulo 2^32, so the samples are the same in every run.
const std::vector<double>& Source() {
  static const std::vector<double> s = [] {
    std::vector<double> v(kSamples);
    std::uint32_t u = 12345;
    for (int i = 0; i < kSamples; ++i) {
      u = u * 1664525u + 1013904223u;
      // u >> 20 leaves 12 bits, so the noise runs from -2048 to 2047. trunc keeps whole numbers,
      // as a 16-bit source would give, and the sum stays within ±15048.
      v[i] = std::trunc(9000 * std::sin(2 * M_PI * 220 * i / kFs) + 4000 * std::sin(2 * M_PI * 1375 * i / kFs + 1) +
                        static_cast<double>(u >> 20) - 2048);
    }
    return v;
  }();
  return s;
}

// One period long: 0.25 s at 44100 Hz makes 11025 samples. Five whole sine cycles fit in it, so
// its end meets its start when it repeats.
Block Modulator() {
  const int n = static_cast<int>(kPeriod * kFs);
  Block m(n);
  for (int i = 0; i < n; ++i) m[i] = 0.6 * std::sin(2 * M_PI * 5 * i / n);
  return m;
}

// The values stay between 0.05 and 0.95, since the product of sine and cosine never exceeds 1 in
// size.
SeamlessCo Envelope() {
  SeamlessCo env(369, 0.0);
  for (int i = 0; i < env.GetSize(); ++i) env[i] = 0.5 + 0.45 * std::sin(0.05 * i) * std::cos(0.011 * i);
  return env;
}

RhythmParameters Parameters(int iKind) {
  RhythmParameters p;
  p.dPeriod = kPeriod;
  p.dTimeDev = 0.1;
  p.dMagnDev = 0.2;
  // In samples, not seconds: 441 here.
  p.dMaxDelay = 10 * 0.001 * kFs;  // 10 ms
  p.iKind = iKind;
  p.iThreads = 1;
  return p;
}

void Batch(benchmark::State& state) {
  const std::vector<double>& s = Source();
  const RhythmParameters params = Parameters(static_cast<int>(state.range(0)));
  SeamlessCo env = Envelope();
  const Block modulator = Modulator();
  std::vector<float> out(kSamples);
  for (auto _ : state) {
    // Seeding again in each iteration gives every pass the same random deviations, so the
    // iterations time the same work.
    RandomSource::Seed(1);
    ApplyRhythm(s.data(), kSamples, kFs, params, env, modulator, nullptr, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

// range 0: kind, 1: frames per block.
void Stream(benchmark::State& state) {
  const std::vector<double>& s = Source();
  RhythmStreamSetup setup;
  setup.dFs = kFs;
  setup.params = Parameters(static_cast<int>(state.range(0)));
  const int nBlock = static_cast<int>(state.range(1));
  const SeamlessCo env = Envelope();
  const Block modulator = Modulator();
  // Room for one block only. Later calls write over it, so the stream is timed without storing ten
  // minutes of output.
  std::vector<float> out(static_cast<std::size_t>(nBlock));
  float* pOut = out.data();
  RandomSource::Seed(1);
  RhythmStream<double> stream(setup, env, modulator);
  for (auto _ : state) {
    // The seed comes before Reset, so anything Reset draws also starts from the same state. The
    // construction above stays outside the timing, while Reset is part of it.
    RandomSource::Seed(1);
    stream.Reset();
    for (int i = 0; i < kSamples; i += nBlock) {
      const double* pIn = s.data() + i;
      // The last block may be short: with 64 frames, 32 are left over at the end. Passing a full
      // block there would read past the source.
      stream.Process(&pIn, kSamples - i < nBlock ? kSamples - i : nBlock, &pOut);
    }
    // Drains what the stream still holds after the last input, at most one block per call because
    // out has no more room, until nothing comes back.
    while (stream.Finish(&pOut, nBlock) > 0) {
    }
    benchmark::DoNotOptimize(pOut);
  }
  // Counts input samples as Batch does, so the two rates compare directly.
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void BatchArgs(benchmark::internal::Benchmark* b) {
  for (int iKind = 0; iKind <= rkAmpFreq; ++iKind) b->Args({iKind});
  b->ArgNames({"kind"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

void StreamArgs(benchmark::internal::Benchmark* b) {
  for (int iKind = 0; iKind <= rkAmpFreq; ++iKind)
    for (int nBlock : {64, 512, 65536}) b->Args({iKind, nBlock});
  b->ArgNames({"kind", "block"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(Batch)->Apply(BatchArgs);
BENCHMARK(Stream)->Apply(StreamArgs);

}  // namespace

BENCHMARK_MAIN();
