// Block::FFT and Block::InverseFFT for N = 2^10 .. 2^20 against FFTW's real transforms (planned with
// FFTW_MEASURE, outside the timing), and against a naive DFT at small N. Every timed iteration copies
// the input into the work buffer first, for both sides, since the transforms work in place.
// Counters: "max_err" is the largest difference from the reference (naive DFT in long double, or
// FFTW), relative to the largest reference magnitude.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "block/Block.h"

namespace {

constexpr double kPi = 3.141592653589793;

std::vector<double> Noise(int n, unsigned uSeed) {
  std::mt19937 gen(uSeed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> v(static_cast<std::size_t>(n));
  for (double& x : v) x = dist(gen);
  return v;
}

void Load(Block& b, const std::vector<double>& v) {
  std::copy(v.begin(), v.end(), b.Data());
}

// FFTW's r2c output in our layout and scaling: 2/sqrt(N) * (Re X_k | X_H | Im X_k).
std::vector<double> FftwSpectrum(const std::vector<double>& x) {
  const int N = static_cast<int>(x.size()), H = N / 2;
  std::vector<double> in(x);
  fftw_complex* out = fftw_alloc_complex(static_cast<std::size_t>(H + 1));
  fftw_plan p = fftw_plan_dft_r2c_1d(N, in.data(), out, FFTW_ESTIMATE);
  fftw_execute(p);
  std::vector<double> y(static_cast<std::size_t>(N));
  const double s = 2 / std::sqrt(static_cast<double>(N));
  for (int k = 0; k < H; ++k) y[static_cast<std::size_t>(k)] = s * out[k][0];
  for (int k = 1; k < H; ++k) y[static_cast<std::size_t>(H + k)] = s * out[k][1];
  y[static_cast<std::size_t>(H)] = s * out[H][0];
  fftw_destroy_plan(p);
  fftw_free(out);
  return y;
}

double RelativeError(const double* p, const std::vector<double>& ref) {
  double dErr = 0, dMax = 0;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    dErr = std::max(dErr, std::fabs(p[i] - ref[i]));
    dMax = std::max(dMax, std::fabs(ref[i]));
  }
  return dErr / dMax;
}

void BM_FFT(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const std::vector<double> x = Noise(N, 1);
  Block b(N);
  for (auto _ : state) {
    Load(b, x);
    b.FFT();
    benchmark::DoNotOptimize(b.Data());
  }
  state.counters["max_err"] = RelativeError(b.Data(), FftwSpectrum(x));
  state.SetItemsProcessed(state.iterations() * N);
}

void BM_InverseFFT(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const std::vector<double> x = Noise(N, 2);
  Block spectrum(N);
  Load(spectrum, x);
  spectrum.FFT();
  const std::vector<double> y(spectrum.Data(), spectrum.Data() + N);
  Block b(N);
  for (auto _ : state) {
    Load(b, y);
    b.Domain() = dmComp;
    b.InverseFFT();
    benchmark::DoNotOptimize(b.Data());
  }
  state.counters["max_err"] = RelativeError(b.Data(), x);  // round trip
  state.SetItemsProcessed(state.iterations() * N);
}

// A forward and an inverse transform in turn: the tables are rebuilt at every call.
void BM_FFTThenInverse(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const std::vector<double> x = Noise(N, 3);
  Block b(N);
  for (auto _ : state) {
    Load(b, x);
    b.FFT();
    b.InverseFFT();
    benchmark::DoNotOptimize(b.Data());
  }
  state.SetItemsProcessed(state.iterations() * N);
}

void BM_FftwR2C(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const std::vector<double> x = Noise(N, 1);
  double* in = fftw_alloc_real(static_cast<std::size_t>(N));
  fftw_complex* out = fftw_alloc_complex(static_cast<std::size_t>(N / 2 + 1));
  fftw_plan p = fftw_plan_dft_r2c_1d(N, in, out, FFTW_MEASURE);
  for (auto _ : state) {
    std::copy(x.begin(), x.end(), in);
    fftw_execute(p);
    benchmark::DoNotOptimize(out);
  }
  fftw_destroy_plan(p);
  fftw_free(in);
  fftw_free(out);
  state.SetItemsProcessed(state.iterations() * N);
}

void BM_FftwC2R(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const std::vector<double> x = Noise(N + 2, 2);
  fftw_complex* in = fftw_alloc_complex(static_cast<std::size_t>(N / 2 + 1));
  double* out = fftw_alloc_real(static_cast<std::size_t>(N));
  fftw_plan p = fftw_plan_dft_c2r_1d(N, in, out, FFTW_MEASURE);  // destroys its input: reload each time
  for (auto _ : state) {
    std::copy(x.begin(), x.end(), &in[0][0]);
    fftw_execute(p);
    benchmark::DoNotOptimize(out);
  }
  fftw_destroy_plan(p);
  fftw_free(in);
  fftw_free(out);
  state.SetItemsProcessed(state.iterations() * N);
}

// The definition, in order, in double: the correctness reference's cost at small N.
void BM_NaiveDFT(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0)), H = N / 2;
  const std::vector<double> x = Noise(N, 1);
  std::vector<double> y(static_cast<std::size_t>(N));
  std::vector<double> c(static_cast<std::size_t>(N)), s(static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i) {
    c[static_cast<std::size_t>(i)] = std::cos(2 * kPi * i / N);
    s[static_cast<std::size_t>(i)] = std::sin(2 * kPi * i / N);
  }
  const double dScale = 2 / std::sqrt(static_cast<double>(N));
  for (auto _ : state) {
    for (int k = 0; k <= H; ++k) {
      double re = 0, im = 0;
      for (int t = 0; t < N; ++t) {
        const std::size_t j = static_cast<std::size_t>((static_cast<long long>(k) * t) % N);
        re += x[static_cast<std::size_t>(t)] * c[j];
        im -= x[static_cast<std::size_t>(t)] * s[j];
      }
      if (k < H) y[static_cast<std::size_t>(k)] = dScale * re;
      if (k > 0 && k < H) y[static_cast<std::size_t>(H + k)] = dScale * im;
      if (k == H) y[static_cast<std::size_t>(H)] = dScale * re;
    }
    benchmark::DoNotOptimize(y.data());
  }
  Block b(N);
  Load(b, x);
  b.FFT();
  state.counters["max_err"] = RelativeError(b.Data(), y);
  state.SetItemsProcessed(state.iterations() * N);
}

}  // namespace

BENCHMARK(BM_FFT)->RangeMultiplier(2)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FftwR2C)->RangeMultiplier(2)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InverseFFT)->RangeMultiplier(2)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FftwC2R)->RangeMultiplier(2)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FFTThenInverse)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NaiveDFT)->Arg(1 << 10)->Arg(1 << 12)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
