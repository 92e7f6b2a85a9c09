// The rhythm pass per kind over 10 minutes of 44.1 kHz mono, against the in-order baseline in the same run,
// the stereo pass (all, each) against two one-channel passes, and the fractional reader alone. Run: build-rhythm-bench/bench/rhythm_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "block/Block.h"
#include "rhythm/ApplyRhythm.h"
#include "rhythm/ApplyRhythmChannels.h"
#include "rhythm/ApplyRhythmKernel.h"
#include "rhythm/CInterpolator.h"
#include "rhythm/SeamlessCo.h"
#include "source/RandomSource.h"
#include "tests/support/NaiveApplyRhythm.h"

namespace {

constexpr double kFs = 44100;
constexpr int kSamples = 26460000;  // 10 minutes
constexpr double kPeriod = 0.25;

// Two tones and some noise at a realistic level.
const std::vector<std::int16_t>& Source() {
  static const std::vector<std::int16_t> s = [] {
    std::vector<std::int16_t> v(kSamples);
    std::uint32_t u = 12345;
    for (int i = 0; i < kSamples; ++i) {
      u = u * 1664525u + 1013904223u;
      const double x = 9000 * std::sin(2 * M_PI * 220 * i / kFs) + 4000 * std::sin(2 * M_PI * 1375 * i / kFs + 1) +
                       static_cast<double>(u >> 20) - 2048;
      v[i] = static_cast<std::int16_t>(x);
    }
    return v;
  }();
  return s;
}

const Block& Modulator() {
  static const Block b = [] {
    const int n = static_cast<int>(kPeriod * kFs);
    Block m(n);
    std::uint32_t u = 999;
    for (int i = 0; i < n; ++i) {
      u = u * 1664525u + 1013904223u;
      m[i] = 0.6 * std::sin(2 * M_PI * 5 * i / n) + (static_cast<double>(u >> 8) / 16777216.0 - 0.5) * 0.4;
    }
    return m;
  }();
  return b;
}

void ShapeEnvelope(SeamlessCo& env) {
  for (int i = 0; i < env.GetSize(); ++i) env[i] = 0.5 + 0.45 * std::sin(0.05 * i) * std::cos(0.011 * i);
}

RhythmParameters Parameters(int iKind, int iThreads) {
  RhythmParameters p;
  p.dPeriod = kPeriod;
  p.dTimeDev = 0.1;
  p.dMagnDev = 0.2;
  p.dMaxDelay = 10 * 0.001 * kFs;  // 10 ms
  p.iKind = iKind;
  p.iThreads = iThreads;
  return p;
}

template <bool bNaive>
void Pass(benchmark::State& state) {
  const std::vector<std::int16_t>& s = Source();
  const int iKind = static_cast<int>(state.range(0));
  const int iThreads = static_cast<int>(state.range(1));
  const RhythmParameters params = Parameters(iKind, iThreads);
  SeamlessCo env(369, 0.0);
  ShapeEnvelope(env);
  std::vector<float> out(kSamples);
  for (auto _ : state) {
    RandomSource::Seed(1);
    if (bNaive) {
      NaiveApplyRhythm(s.data(), kSamples, kFs, params, env, Modulator(), nullptr, out.data());
    } else {
      ApplyRhythm(s.data(), kSamples, kFs, params, env, Modulator(), nullptr, out.data());
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void Kinds(benchmark::internal::Benchmark* b, bool bThreads) {
  const int nCores = static_cast<int>(std::thread::hardware_concurrency());
  for (int iKind = 0; iKind <= rkAmpFreq; ++iKind) {
    b->Args({iKind, 1});
    if (bThreads) {
      b->Args({iKind, 2});
      if (nCores > 2) b->Args({iKind, nCores});
    }
  }
  b->ArgNames({"kind", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

void NaiveKinds(benchmark::internal::Benchmark* b) { Kinds(b, false); }
void FastKinds(benchmark::internal::Benchmark* b) { Kinds(b, true); }

BENCHMARK(Pass<true>)->Name("Baseline")->Apply(NaiveKinds);

// Stereo: two channels of doubles (the source and its time reversal), under one rhythm (all), a rhythm
// each (each), and as two one-channel passes over the same channels.
const std::vector<std::vector<double>>& StereoSource() {
  static const std::vector<std::vector<double>> c = [] {
    const std::vector<std::int16_t>& s = Source();
    std::vector<std::vector<double>> v(2, std::vector<double>(kSamples));
    for (int i = 0; i < kSamples; ++i) {
      v[0][i] = s[i];
      v[1][i] = s[kSamples - 1 - i];
    }
    return v;
  }();
  return c;
}

// range 0: kind, 1: threads, 2: 0 all, 1 each, 2 two one-channel passes.
void Stereo(benchmark::State& state) {
  const std::vector<std::vector<double>>& c = StereoSource();
  const RhythmParameters params = Parameters(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const int iMode = static_cast<int>(state.range(2));
  SeamlessCo env(369, 0.0);
  ShapeEnvelope(env);
  std::vector<std::vector<float>> out(2, std::vector<float>(kSamples));
  const double* in[2] = {c[0].data(), c[1].data()};
  float* pOut[2] = {out[0].data(), out[1].data()};
  for (auto _ : state) {
    RandomSource::Seed(1);
    if (iMode == 2) {
      for (int ch = 0; ch < 2; ++ch) ApplyRhythm(in[ch], kSamples, kFs, params, env, Modulator(), nullptr, pOut[ch]);
    } else {
      ApplyRhythmChannels(in, 2, kSamples, kFs, params, iMode == 0 ? ChannelLink::All : ChannelLink::Each, env,
                          Modulator(), nullptr, pOut);
    }
    benchmark::DoNotOptimize(pOut[1]);
  }
  state.SetItemsProcessed(state.iterations() * kSamples * 2);
}

void StereoArgs(benchmark::internal::Benchmark* b) {
  const int nCores = static_cast<int>(std::thread::hardware_concurrency());
  for (int iKind : {rkAmplitude, rkAmpDet, rkAmpFreq})
    for (int iThreads : {1, nCores})
      for (int iMode = 0; iMode < 3; ++iMode) b->Args({iKind, iThreads, iMode});
  b->ArgNames({"kind", "threads", "mode"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(Stereo)->Apply(StereoArgs);
BENCHMARK(Pass<false>)->Name("ApplyRhythm")->Apply(FastKinds);

// Read positions as the Detonation kinds make them (a slowly swinging delay: neighbouring positions one
// sample apart) or as the Frequency kinds with a noisy modulator do (scattered).
std::vector<double> Positions(bool bScattered) {
  const int n = 1 << 20;
  std::vector<double> x(n);
  std::uint32_t u = 7;
  for (int i = 0; i < n; ++i) {
    u = u * 1664525u + 1013904223u;
    const double dSwing = bScattered ? (static_cast<double>(u >> 8) / 16777216.0 - 0.5) * 4000
                                     : 200 * std::sin(2 * M_PI * i / 11025.0);
    x[i] = 5000 + i + dSwing;
  }
  return x;
}

void ReadAtScalar(benchmark::State& state) {
  const std::vector<double> x = Positions(state.range(0) != 0);
  const CInterpolator interp;
  const std::vector<std::int16_t>& s = Source();
  for (auto _ : state) {
    double dAcc = 0;
    for (double v : x) dAcc += interp.ReadAt(s.data(), kSamples, v);
    benchmark::DoNotOptimize(dAcc);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(x.size()));
}

void ReadAtLanes(benchmark::State& state) {
  const std::vector<double> x = Positions(state.range(0) != 0);
  std::vector<double> y(x.size());
  const CInterpolator interp;
  const std::vector<std::int16_t>& s = Source();
  for (auto _ : state) {
    ReadAtBatch(interp, s.data(), kSamples, x.data(), static_cast<int>(x.size()), y.data());
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(x.size()));
}

BENCHMARK(ReadAtScalar)->ArgName("scattered")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadAtLanes)->ArgName("scattered")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The two parts of Amp+Det that no reordering removes, each alone over the pass's 26.46 M samples: the
// exact pow of every distinct A, and the lane-wise 25-point reads at the Detonation positions.
// A as the pass finds it without deviations: the benchmark's envelope over periods of P.
std::vector<double> PassA() {
  SeamlessCo env(369, 0.0);
  ShapeEnvelope(env);
  env.SetSeam(env[0]);
  std::vector<double> a(kSamples);
  for (int i = 0; i < kSamples; ++i) a[i] = env.ValueAt(std::fmod(i / kFs, kPeriod) / kPeriod);
  return a;
}

void GainsAlone(benchmark::State& state) {
  const std::vector<double> a = PassA();
  std::vector<double> g(kSamples);
  for (auto _ : state) {
    for (int i = 0; i < kSamples; ++i) g[i] = RhythmGain(a[i]);
    benchmark::DoNotOptimize(g.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void ReadsAlone(benchmark::State& state) {
  const std::vector<double> a = PassA();
  std::vector<double> x(kSamples), y(kSamples);
  const double D = Parameters(rkAmpDet, 1).dMaxDelay;
  for (int i = 0; i < kSamples; ++i) x[i] = i - (a[i] - 0.5) * D;
  const CInterpolator interp;
  const std::vector<std::int16_t>& s = Source();
  for (auto _ : state) {
    ReadAtBatch(interp, s.data(), kSamples, x.data(), kSamples, y.data());
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

BENCHMARK(GainsAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadsAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
