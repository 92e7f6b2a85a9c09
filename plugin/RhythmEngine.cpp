/*
 * Builds a rhythm stream from one copy of the settings and runs the host's audio through it in
 * chunks. The constructor converts the parameters, draws the modulator and saves the random state
 * reached by then; Restart returns to that state, so the modulator need not be drawn again. The
 * constructor, Restart and Process each install m_source for their draws.
 */
#include "plugin/RhythmEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "block/Block.h"
#include "rhythm/EnvelopeShapes.h"
#include "rhythm/RhythmParameters.h"
#include "rhythm/SeamlessCo.h"
#include "source/Generator.h"

namespace {

constexpr double kUnits = 32768.0;  // floats to the stream's 16-bit units

bool IsFrequencyKind(int iKind) { return iKind == rkFrequency || iKind == rkAmpFreq; }

// Rounds, because a cast would cut a host's 2.9999 to 2 instead of 3.
int Whole(float f) { return static_cast<int>(std::lround(f)); }

}  // namespace

RhythmEngine::RhythmEngine(const EngineSettings& s)
    : m_nChannels(s.nChannels),
      m_dFs(s.dFs),
      m_uGeneration(s.uGeneration),
      m_bSynced(Whole(s.values[ppSync]) != 0),
      m_iNote(Whole(s.values[ppNote])) {
  const auto value = [&s](PluginParameter e) { return s.values[e]; };
  const int iKind = Whole(value(ppKind));
  const int iShape = Whole(value(ppShape));

  SeamlessCo envelope(kPluginEnvelopePoints, 0.5);
  if (iShape == kShapeFromFile)
    std::copy(s.envelope.begin(), s.envelope.end(), envelope.Data());
  else
    SetEnvelopeShape(envelope, kEnvelopeShapes[iShape < 0 ? 0 : iShape > 8 ? 8 : iShape].eShape);

  // The command's conversions: fields in single precision, then percent and milliseconds. Synced, the
  // periods keep to the host's grid instead of drifting.
  const float fPeriod = m_bSynced ? static_cast<float>(NoteSeconds(m_iNote, s.dBpm)) : value(ppPeriod);
  // Holds the single-precision value. The plugin rounds the tempo's period the same way before
  // calling SetPeriod, so an unchanged tempo compares equal there and leaves the stream alone.
  m_dPeriod = fPeriod;
  RhythmStreamSetup setup;
  setup.nChannels = m_nChannels;
  setup.eLink = ChannelLink::All;
  setup.dFs = s.dFs;
  setup.params.dPeriod = fPeriod;
  setup.params.dTimeDev = value(ppTimeDev) * 0.01;
  setup.params.dMagnDev = value(ppMagnDev) * 0.01;
  setup.params.dMaxDelay = value(ppMaxDelay) * 0.001 * s.dFs;
  setup.params.iKind = iKind;
  setup.params.iThreads = 1;
  if (m_bSynced) setup.params.eTiming = PeriodTiming::Grid;

  // Comes before the seeding, so that the seed goes into this engine's state and not the
  // process-wide source.
  RandomSource::ThreadSource own(m_source);
  RandomSource::Seed(static_cast<std::uint32_t>(Whole(value(ppSeed))));
  Block modulator;
  if (IsFrequencyKind(iKind)) {
    modulator.Resize(static_cast<int>(fPeriod * s.dFs));
    // A band at the Nyquist frequency, for one: the command refuses it, and so does the engine.
    if (GenerateSource(modulator, value(ppModFreq) / s.dFs, value(ppModBand) / s.dFs, nullptr,
                       GeneratorSeeding::ContinueSequence) != GeneratorResult::Ok) {
      // The stream is still made below, since Latency, Restart and SetPeriod use it even in a
      // refused engine.
      m_bRefused = true;
      modulator *= 0.0;
    }
    BlockMinMax mm;
    modulator.MinMax(mm);
    // Scales the maximum to 1; the test keeps a modulator zeroed by a refusal from dividing by
    // zero.
    if (mm.dMax != 0) modulator *= 1 / mm.dMax;
  }
  m_startSource = RandomSource::Save();
  m_stream = std::make_unique<RhythmStream<double>>(setup, envelope, modulator);
}

RhythmEngine::~RhythmEngine() = default;

void RhythmEngine::Restart(double dElapsed) {
  RandomSource::ThreadSource own(m_source);
  RandomSource::Restore(m_startSource);
  if (dElapsed > 0)
    m_stream->Reset(dElapsed);
  else
    m_stream->Reset();
}

void RhythmEngine::SetPeriod(double dPeriod) {
  if (dPeriod == m_dPeriod) return;
  m_dPeriod = dPeriod;
  m_stream->SetPeriod(dPeriod);
}

void RhythmEngine::Process(const float* const* ppIn, float* const* ppOut, int nFrames, float fGainDb) {
  if (m_bRefused) {
    for (int ch = 0; ch < m_nChannels; ++ch) std::fill(ppOut[ch], ppOut[ch] + nFrames, 0.0f);
    return;
  }
  // At 0 dB this is 1/32768, which just undoes kUnits.
  const double dScale = std::pow(10.0, fGainDb / 20.0) / kUnits;
  const float* pIn[2];
  float* pOut[2];
  RandomSource::ThreadSource own(m_source);
  for (int iDone = 0; iDone < nFrames;) {
    // A block of 600 frames goes through as 256, 256 and 88.
    const int n = nFrames - iDone < kChunk ? nFrames - iDone : kChunk;
    for (int ch = 0; ch < m_nChannels; ++ch) {
      pIn[ch] = ppIn[ch] + iDone;
      pOut[ch] = ppOut[ch] + iDone;
    }
    ProcessChunk(pIn, pOut, n, dScale);
    iDone += n;
  }
}

void RhythmEngine::ProcessChunk(const float* const* ppIn, float* const* ppOut, int nFrames, double dScale) {
  const double* pIn[2];
  float* pOut[2];
  for (int ch = 0; ch < m_nChannels; ++ch) {
    // Every channel's input is copied before any output of the chunk is written, which is what
    // lets in and out be the same buffers.
    for (int i = 0; i < nFrames; ++i) m_in[ch][i] = ppIn[ch][i] * kUnits;
    pIn[ch] = m_in[ch].data();
    pOut[ch] = m_out[ch].data();
  }
  const int nReady = m_stream->Process(pIn, nFrames, pOut);
  // The stream lags by its latency exactly: what it has not handed out yet is the silence before it.
  const int nSilent = nFrames - nReady;
  // With 256 frames in and 100 ready, frames 0 to 155 are zero and 156 to 255 carry the stream.
  for (int ch = 0; ch < m_nChannels; ++ch) {
    for (int i = 0; i < nSilent; ++i) ppOut[ch][i] = 0.0f;
    for (int i = 0; i < nReady; ++i) ppOut[ch][nSilent + i] = static_cast<float>(m_out[ch][i] * dScale);
  }
}
