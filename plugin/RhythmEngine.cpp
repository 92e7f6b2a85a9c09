#include "plugin/RhythmEngine.h"

#include <atomic>
#include <cmath>
#include <cstdint>

#include "block/Block.h"
#include "rhythm/EnvelopeShapes.h"
#include "rhythm/RhythmParameters.h"
#include "rhythm/SeamlessCo.h"
#include "source/Generator.h"

namespace {

constexpr double kUnits = 32768.0;  // floats to the stream's 16-bit units
constexpr int kEnvelopePoints = 369;

// Keeps the shared source to one engine at a time across the host's threads. Held only for the swaps
// and the stream's draws of one chunk; never while anything waits on the system.
std::atomic_flag g_sourceBusy = ATOMIC_FLAG_INIT;

class SourceTurn {
 public:
  explicit SourceTurn(RandomSource::State& own) : m_own(own) {
  while (g_sourceBusy.test_and_set(std::memory_order_acquire)) {
    }
    m_outside = RandomSource::Save();
    RandomSource::Restore(m_own);
  }
  ~SourceTurn() {
    m_own = RandomSource::Save();
    RandomSource::Restore(m_outside);
    g_sourceBusy.clear(std::memory_order_release);
  }
  SourceTurn(const SourceTurn&) = delete;
  SourceTurn& operator=(const SourceTurn&) = delete;

 private:
  RandomSource::State& m_own;
  RandomSource::State m_outside;
};

bool IsFrequencyKind(int iKind) { return iKind == rkFrequency || iKind == rkAmpFreq; }

}  // namespace

RhythmEngine::RhythmEngine(int nChannels, double dFs)
    : m_nChannels(nChannels), m_dFs(dFs) {
  for (unsigned i = 0; i < ppCount; ++i) m_values[i] = kPluginParameters[i].fDefault;
  Rebuild(dFs);
}

RhythmEngine::~RhythmEngine() = default;

void RhythmEngine::SetParameter(unsigned iIndex, float fValue) {
  if (iIndex >= ppCount) return;
  m_values[iIndex] = fValue;
  if (iIndex == ppGain) m_built[iIndex] = fValue;  // read per block, no rebuild
}

void RhythmEngine::Rebuild(double dFs) {
  m_dFs = dFs;
  m_built = m_values;
  const auto value = [this](PluginParameter e) { return m_values[e]; };
  const int iKind = static_cast<int>(std::lround(value(ppKind)));
  const int iShape = static_cast<int>(std::lround(value(ppShape)));

  SeamlessCo envelope(kEnvelopePoints, 0.5);
  SetEnvelopeShape(envelope, kEnvelopeShapes[iShape < 0 ? 0 : iShape > 8 ? 8 : iShape].eShape);

  // The command's conversions: fields in single precision, then percent and milliseconds.
  const float fPeriod = value(ppPeriod);
  RhythmStreamSetup setup;
  setup.nChannels = m_nChannels;
  setup.eLink = ChannelLink::All;
  setup.dFs = dFs;
  setup.params.dPeriod = fPeriod;
  setup.params.dTimeDev = value(ppTimeDev) * 0.01;
  setup.params.dMagnDev = value(ppMagnDev) * 0.01;
  setup.params.dMaxDelay = value(ppMaxDelay) * 0.001 * dFs;
  setup.params.iKind = iKind;
  setup.params.iThreads = 1;

  SourceTurn turn(m_source);
  RandomSource::Seed(static_cast<std::uint32_t>(std::lround(value(ppSeed))));
  Block modulator;
  if (IsFrequencyKind(iKind)) {
    modulator.Resize(static_cast<int>(fPeriod * dFs));
    // A modulator the generator cannot make stays silent: the stream then shifts nothing.
    if (GenerateSource(modulator, value(ppModFreq) / dFs, value(ppModBand) / dFs, nullptr,
                       GeneratorSeeding::ContinueSequence) != GeneratorResult::Ok)
      modulator *= 0.0;
    BlockMinMax mm;
    modulator.MinMax(mm);
    if (mm.dMax != 0) modulator *= 1 / mm.dMax;
  }
  m_stream = std::make_unique<RhythmStream<double>>(setup, envelope, modulator);
}

int RhythmEngine::Latency() const { return m_stream->Latency(); }

void RhythmEngine::Process(const float* const* ppIn, float* const* ppOut, int nFrames) {
  const float* pIn[2];
  float* pOut[2];
  for (int iDone = 0; iDone < nFrames;) {
    const int n = nFrames - iDone < kChunk ? nFrames - iDone : kChunk;
    for (int ch = 0; ch < m_nChannels; ++ch) {
      pIn[ch] = ppIn[ch] + iDone;
      pOut[ch] = ppOut[ch] + iDone;
    }
    ProcessChunk(pIn, pOut, n);
    iDone += n;
  }
}

void RhythmEngine::ProcessChunk(const float* const* ppIn, float* const* ppOut, int nFrames) {
  const double* pIn[2];
  float* pOut[2];
  for (int ch = 0; ch < m_nChannels; ++ch) {
    for (int i = 0; i < nFrames; ++i) m_in[ch][i] = ppIn[ch][i] * kUnits;
    pIn[ch] = m_in[ch].data();
    pOut[ch] = m_out[ch].data();
  }
  int nReady;
  {
    SourceTurn turn(m_source);
    nReady = m_stream->Process(pIn, nFrames, pOut);
  }
  // The stream lags by its latency exactly: what it has not handed out yet is the silence before it.
  const int nSilent = nFrames - nReady;
  const double dScale = std::pow(10.0, m_values[ppGain] / 20.0) / kUnits;
  for (int ch = 0; ch < m_nChannels; ++ch) {
    for (int i = 0; i < nSilent; ++i) ppOut[ch][i] = 0.0f;
    for (int i = 0; i < nReady; ++i) ppOut[ch][nSilent + i] = static_cast<float>(m_out[ch][i] * dScale);
  }
}
