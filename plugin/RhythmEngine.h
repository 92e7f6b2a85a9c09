#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "plugin/EngineSettings.h"
#include "rhythm/RhythmStream.h"
#include "source/RandomSource.h"

// The plugin's audio work for one set of settings, over the core's stream and apart from any plugin
// framework. Made off the audio thread (it allocates and draws the modulator); after that Process,
// Restart and SetPeriod allocate nothing and take no lock.
//
// Its draws come from a random source state of its own (RandomSource::ThreadSource): the process-wide
// source is never touched, so instances on different threads and the thread making the next engine
// need no lock between them. Seeded with the seed parameter, it draws the Frequency kinds' modulator
// first, then the stream draws from there, as the command line does. Floats in [-1, 1] are the stream's
// 16-bit units divided by 32768; the output is the stream's values delayed by exactly Latency().
//
// Settings the command line refuses (a Frequency kind whose modulator the generator cannot make) make a
// refused engine: it plays silence rather than another kind, and the switch keeps a playing engine
// instead of it.
class RhythmEngine {
 public:
  static constexpr int kChunk = 256;  // frames handed to the stream at once: the engine's buffers

  explicit RhythmEngine(const EngineSettings& settings);
  ~RhythmEngine();
  RhythmEngine(const RhythmEngine&) = delete;
  RhythmEngine& operator=(const RhythmEngine&) = delete;

  std::uint64_t Generation() const { return m_uGeneration; }
  bool Synced() const { return m_bSynced; }
  bool Refused() const { return m_bRefused; }
  double SampleRate() const { return m_dFs; }
  int Note() const { return m_iNote; }
  int Latency() const { return m_stream->Latency(); }
  double Period() const { return m_dPeriod; }

  // Starts over from the seed, as when made, but with the first period begun dElapsed seconds before the
  // next frame (the host's grid joined mid-period); the held frames are dropped.
  void Restart(double dElapsed);
  // The nominal period from the next period on and at every restart (a tempo change).
  void SetPeriod(double dPeriod);

  // Processes nFrames frames of every channel; in and out may be the same buffers.
  void Process(const float* const* ppIn, float* const* ppOut, int nFrames, float fGainDb);

 private:
  void ProcessChunk(const float* const* ppIn, float* const* ppOut, int nFrames, double dScale);

  int m_nChannels;
  double m_dFs;
  std::uint64_t m_uGeneration;
  bool m_bRefused = false;
  bool m_bSynced;
  int m_iNote;
  double m_dPeriod;
  RandomSource::State m_source{};       // where the draws stand
  RandomSource::State m_startSource{};  // where the stream's first draw is, after the modulator
  std::unique_ptr<RhythmStream<double>> m_stream;
  std::array<std::array<double, kChunk>, 2> m_in{};
  std::array<std::array<float, kChunk>, 2> m_out{};
};
