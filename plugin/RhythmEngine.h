#pragma once

#include <array>
#include <memory>

#include "plugin/PluginParameters.h"
#include "rhythm/RhythmStream.h"
#include "source/RandomSource.h"

// The plugin's audio work over the core's stream, apart from any plugin framework: the settings it was
// made with, the seeded random source it draws from, and the output delayed by exactly Latency().
//
// The process-wide random source is shared with every other user in the process (other instances
// among them), so the engine keeps its own copy of the source's state and swaps it in only around its
// own draws: at a rebuild it seeds with the seed parameter, draws the modulator, then the stream draws
// from there. Floats in [-1, 1] are the stream's 16-bit units divided by 32768.
class RhythmEngine {
 public:
  static constexpr int kChunk = 256;  // frames handed to the stream at once: the engine's buffers

  RhythmEngine(int nChannels, double dFs);
  ~RhythmEngine();

  // Values are taken as given (the host keeps them in range); a change of any but the gain asks for
  // a rebuild.
  void SetParameter(unsigned iIndex, float fValue);
  float Parameter(unsigned iIndex) const { return m_values[iIndex]; }
  bool NeedsRebuild() const { return m_values != m_built; }

  // Makes the stream anew from the current settings and seed: allocates, so not for the audio thread
  // in the steady state.
  void Rebuild(double dFs);

  int Latency() const;

  // Processes nFrames frames of every channel; in and out may be the same buffers. Allocation-free.
  void Process(const float* const* ppIn, float* const* ppOut, int nFrames);

 private:
  void ProcessChunk(const float* const* ppIn, float* const* ppOut, int nFrames);

  int m_nChannels;
  double m_dFs;
  std::array<float, ppCount> m_values{};
  std::array<float, ppCount> m_built{};
  std::unique_ptr<RhythmStream<double>> m_stream;
  RandomSource::State m_source{};
  std::array<std::array<double, kChunk>, 2> m_in{};
  std::array<std::array<float, kChunk>, 2> m_out{};
};
