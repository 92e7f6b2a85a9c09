#pragma once

#include <pybind11/numpy.h>

#include <cstdint>
#include <vector>

#include "soundfile/SoundFileWriter.h"

class WaveSignal;

// The samples a job would write, frames x channels, with full scale at 1.0: integer depths as their steps
// exactly (a 16-bit s is s / 32768), float as written. float32 holds 16 and 24 bits exactly; 32-bit
// integers need float64.
struct SamplesOut {
  std::vector<float> floats;    // every depth but 32 bits
  std::vector<double> doubles;  // 32 bits
  std::int64_t nFrames = 0;
  int nChannels = 0;
  std::int64_t nClipped = 0;  // integer samples limited to full scale

  // nFrames of frames at the depth; no Python call is made.
  static SamplesOut FromFrames(FrameSource& frames, SampleDepth eDepth, int nChannels, std::int64_t nFrames);
  // The window's 16-bit signal.
  static SamplesOut FromSignal(WaveSignal& signal);

  // As a numpy array that owns the samples (no copy): 1-D for one channel when bOneDimensional, frames x
  // channels otherwise. Needs the GIL.
  pybind11::array ToArray(bool bOneDimensional);
};
