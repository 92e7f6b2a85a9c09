#pragma once

#include <pybind11/numpy.h>

#include <cstdint>

#include "cli/ChannelRequest.h"
#include "cli/SoundInput.h"
#include "soundfile/PlanarSound.h"

// A numpy array of samples as the module takes it: 1-D (mono) or 2-D (frames x channels, as soundfile
// reads them), int16 in the window's 16-bit units or float32/float64 with full scale at 1.0, in any memory
// layout. The view only points into the array: the caller keeps the array alive, and may read it with the
// GIL released.
struct SamplesView {
  enum class Type { Int16, Float32, Float64 };
  Type eType = Type::Float32;
  const char* pData = nullptr;
  std::int64_t nFrames = 0;
  int nChannels = 1;
  std::int64_t iFrameStride = 0, iChannelStride = 0;  // in bytes
  bool bOneDimensional = true;

  // Sample (frame, channel) in 16-bit units: s for int16, f x 32768 for floats, as the command line reads
  // a file.
  double At(std::int64_t iFrame, int iChannel) const;
};

// The array's view; TypeError for an array of another kind or shape, ValueError for an empty one, for
// more frames than a pass counts, or for more channels than a sound file holds (a channels x frames array
// that wants transposing, most likely).
SamplesView ViewSamples(const pybind11::array& samples);

// The rate as the module takes it: 1 to 2147483647 samples per second; ValueError otherwise.
int CheckedRate(std::int64_t iRate);

// ValueError for a channel the sound does not have (a one-channel sound gives its channel whatever is
// asked).
void CheckChannel(const SamplesView& view, const ChannelRequest& request);

// The sound the command line would load from a file holding the samples: 16-bit sounds the WAV reader
// takes (one channel, or one picked of two) as the window's signal, everything else as planar doubles, the
// channel asked for or all of them. The channel has passed CheckChannel; no Python call is made.
InputSound SoundFromSamples(const SamplesView& view, int iRate, const ChannelRequest& request);

// Every channel of the samples as planar doubles in 16-bit units.
PlanarSound PlanarFromSamples(const SamplesView& view, int iRate);
