#include "source/RandomSource.h"

#include <cstring>
#include <ctime>

#include "platform/CpuFeatures.h"

namespace {

// The 32-bit Mersenne Twister MT19937, word for word the sequence of std::mt19937 (the tests compare),
// written out so that the twist and the draws of a batch run over plain arrays the compiler vectorises.
// Its 32-bit output is shifted to 31 bits: uniform non-negative 31-bit integers.
constexpr int kN = 624;
constexpr int kM = 397;
constexpr std::uint32_t kMatrix = 0x9908b0dfu;
constexpr std::uint32_t kUpper = 0x80000000u;
constexpr std::uint32_t kLower = 0x7fffffffu;

constexpr void SeedWords(std::uint32_t* x, std::uint32_t uSeed) {
  x[0] = uSeed;
  for (int i = 1; i < kN; ++i) x[i] = 1812433253u * (x[i - 1] ^ (x[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
}

struct Engine {
  std::uint32_t x[kN];
  int iNext;  // the word to temper next; kN: twist first

  constexpr explicit Engine(std::uint32_t uSeed) : x{}, iNext(kN) { Seed(uSeed); }

  constexpr void Seed(std::uint32_t uSeed) {
    SeedWords(x, uSeed);
    iNext = kN;
  }
};

constinit Engine g_engine(1u);

// The state a ThreadSource puts in place on this thread, if any. Initial-exec: the modules a host loads
// reach it without the lazy allocation of the general TLS model on a thread's first access.
__attribute__((tls_model("initial-exec"))) constinit thread_local RandomSource::State* t_pState = nullptr;

// The words and the next index that the calls work on, on this thread.
struct Active {
  std::uint32_t* x;
  int& iNext;
};
inline Active Current() {
  if (RandomSource::State* p = t_pState) return {p->uWords, p->iNext};
  return {g_engine.x, g_engine.iNext};
}

inline std::uint32_t Mixed(std::uint32_t uUpper, std::uint32_t uLower, std::uint32_t uFar) {
  const std::uint32_t y = (uUpper & kUpper) | (uLower & kLower);
  return uFar ^ (y >> 1) ^ ((0u - (y & 1u)) & kMatrix);
}

// The three ranges of the twist: the far word is still old, then already new, then the wrap.
__attribute__((always_inline)) inline void TwistBody(std::uint32_t* x) {
  for (int k = 0; k < kN - kM; ++k) x[k] = Mixed(x[k], x[k + 1], x[k + kM]);
  for (int k = kN - kM; k < kN - 1; ++k) x[k] = Mixed(x[k], x[k + 1], x[k + kM - kN]);
  x[kN - 1] = Mixed(x[kN - 1], x[0], x[kM - 1]);
}

// The tempering of MT19937, then the source's reduction to 0 .. 32762.
inline int Reduced(std::uint32_t y) {
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return static_cast<int>((y >> 1) % 32763u);
}

__attribute__((always_inline)) inline void ReducedRunBody(const std::uint32_t* x, int n, double* p) {
  for (int k = 0; k < n; ++k) p[k] = Reduced(x[k]);
}

// Both compiled for AVX2 and for the baseline, chosen when called; integers, so the same words either way.
__attribute__((target("avx2"), noinline)) void TwistAvx2(std::uint32_t* x) { TwistBody(x); }
__attribute__((noinline)) void TwistBaseline(std::uint32_t* x) { TwistBody(x); }
void Twist(std::uint32_t* x) { (UseAvx2Kernels() ? TwistAvx2 : TwistBaseline)(x); }

__attribute__((target("avx2"), noinline)) void ReducedRunAvx2(const std::uint32_t* x, int n, double* p) {
  ReducedRunBody(x, n, p);
}
__attribute__((noinline)) void ReducedRunBaseline(const std::uint32_t* x, int n, double* p) { ReducedRunBody(x, n, p); }
void ReducedRun(const std::uint32_t* x, int n, double* p) {
  (UseAvx2Kernels() ? ReducedRunAvx2 : ReducedRunBaseline)(x, n, p);
}

}  // namespace

namespace RandomSource {

void Seed(std::uint32_t uSeed) {
  const Active a = Current();
  SeedWords(a.x, uSeed);
  a.iNext = kN;
}

void SeedFromClock() { Seed(static_cast<std::uint32_t>(std::time(nullptr))); }

int Draw() {
  const Active a = Current();
  if (a.iNext == kN) {
    Twist(a.x);
    a.iNext = 0;
  }
  return Reduced(a.x[a.iNext++]);
}

State Save() {
  const Active a = Current();
  State state;
  std::memcpy(state.uWords, a.x, sizeof state.uWords);
  state.iNext = a.iNext;
  return state;
}

void Restore(const State& state) {
  const Active a = Current();
  std::memcpy(a.x, state.uWords, sizeof state.uWords);
  a.iNext = state.iNext;
}

void DrawMany(double* p, int n) {
  const Active a = Current();
  while (n > 0) {
    if (a.iNext == kN) {
      Twist(a.x);
      a.iNext = 0;
    }
    const int m = n < kN - a.iNext ? n : kN - a.iNext;
    ReducedRun(a.x + a.iNext, m, p);
    a.iNext += m;
    p += m;
    n -= m;
  }
}

ThreadSource::ThreadSource(State& state) : m_pOuter(t_pState) { t_pState = &state; }
ThreadSource::~ThreadSource() { t_pState = m_pOuter; }

}  // namespace RandomSource
