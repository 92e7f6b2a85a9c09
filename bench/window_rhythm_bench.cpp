// The window's "&Rhythm" path (RhythmCommand::Run: the pass, the normalisation into the sound) over 10
// minutes of 44.1 kHz mono, Amp+Det, on one thread as the window ran it before and on one thread per
// core as it runs now. Run: build-bench/bench/window_rhythm_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/TProgressBar.h"
#include "rhythm/RhythmCommand.h"
#include "rhythm/SeamlessCo.h"
#include "signal/WaveSignal.h"

namespace {

constexpr int kSamples = 26460000;  // 10 minutes

// Stands for the window's bar: it counts its steps (the window repaints it about a hundred times).
class CountingBar : public TProgressBar {
 public:
  int Min() const override { return 0; }
  int Max() const override { return m_iMax; }
  void SetMax(int iMax) override { m_iMax = iMax; }
  int Position() const override { return m_iPosition; }
  void SetPosition(int iPosition) override { m_iPosition = iPosition; }
  void StepIt() override { ++m_iPosition; }
  void Show() override {}
  void Repaint() override {}

 private:
  int m_iMax = 100, m_iPosition = 0;
};

const std::vector<std::int16_t>& Source() {
  static const std::vector<std::int16_t> s = [] {
    std::vector<std::int16_t> v(kSamples);
    std::uint32_t u = 12345;
    for (int i = 0; i < kSamples; ++i) {
      u = u * 1664525u + 1013904223u;
      const double x = 9000 * std::sin(2 * M_PI * 220 * i / 44100.0) + static_cast<double>(u >> 20) - 2048;
      v[i] = static_cast<std::int16_t>(x);
    }
    return v;
  }();
  return s;
}

// Arg: worker threads, 0 for one per core (the window's default).
void BM_WindowRhythmAmpDet(benchmark::State& state) {
  const unsigned nCores = std::thread::hardware_concurrency();
  const int iThreads = state.range(0) > 0 ? static_cast<int>(state.range(0)) : static_cast<int>(nCores ? nCores : 1);
  WaveSignal signal(nullptr);
  signal.SetLength(kSamples);
  SeamlessCo envelope(369, 0.5);
  for (int i = 0; i < envelope.GetSize(); ++i) envelope[i] = 0.5 + 0.45 * std::sin(0.05 * i);
  RhythmCommandInput input;  // the window's defaults: period 1 s, 100 ms, 10 %, 10 %, Amp+Det
  input.iThreads = iThreads;
  double dFreq = 100, dBand = 40;
  CountingBar bar;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(signal.GetData(0), Source().data(), sizeof(std::int16_t) * kSamples);
    state.ResumeTiming();
    const RhythmOutcome eOutcome = RhythmCommand::Run(&signal, input, envelope, dFreq, dBand, {}, &bar,
                                                      GeneratorSeeding::ContinueSequence);
    if (eOutcome != RhythmOutcome::Done) state.SkipWithError("the pass did not complete");
  }
  state.counters["threads"] = iThreads;
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(kSamples), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WindowRhythmAmpDet)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the preview does after a change, on a 60-second sound and every core: a copy of the sound, the
// command on it without a bar, and the result copied into the buffer that plays. Arg: the kind.
void BM_PreviewOf60s(benchmark::State& state) {
  constexpr int kPreviewSamples = 60 * 44100;
  const unsigned nCores = std::thread::hardware_concurrency();
  WaveSignal playing(nullptr);
  playing.SetLength(kPreviewSamples);
  SeamlessCo envelope(369, 0.5);
  for (int i = 0; i < envelope.GetSize(); ++i) envelope[i] = 0.5 + 0.45 * std::sin(0.05 * i);
  RhythmCommandInput input;
  input.iKind = static_cast<int>(state.range(0));
  input.fPeriod = 0.25f;
  input.iThreads = static_cast<int>(nCores ? nCores : 1);
  for (auto _ : state) {
    WaveSignal copy(nullptr);
    copy.SetMonoFormat(44100);
    copy.SetLength(kPreviewSamples);
    std::memcpy(copy.GetData(0), Source().data(), sizeof(std::int16_t) * kPreviewSamples);
    SeamlessCo shape(369, 0.0);
    std::memcpy(shape.Data(), envelope.Data(), sizeof(double) * envelope.GetSize());
    double dFreq = 100, dBand = 40;
    const RhythmOutcome eOutcome =
        RhythmCommand::Run(&copy, input, shape, dFreq, dBand, [](double&, double&) { return true; }, nullptr,
                           GeneratorSeeding::ContinueSequence);
    if (eOutcome != RhythmOutcome::Done) state.SkipWithError("the pass did not complete");
    std::memcpy(playing.GetData(0), copy.GetData(0), sizeof(std::int16_t) * kPreviewSamples);
  }
  state.counters["threads"] = input.iThreads;
}
BENCHMARK(BM_PreviewOf60s)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
