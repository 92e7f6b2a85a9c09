#pragma once

#include <string>

#include "soundfile/SoundFileWriter.h"

// How results become an output's samples: the depth, the level and the dither, with the container they go
// into. The command line chooses them from its options; the window brings loaded sounds to its 16 bits.
enum class Normalize {
  Peak,  // the largest magnitude to full scale, as the window does
  Off,   // the result at its own level in the input's units (full scale 32768 × 1.0)
};

// How a subcommand writes its sound: container, depth, level, dither.
struct OutputChoice {
  std::string sContainer = "wav";
  SampleDepth eDepth = SampleDepth::Pcm16;
  Normalize eNormalize = Normalize::Peak;
  bool bDither = false;

  // The window's own file: 16-bit WAV, peak at 32767, truncated. Mono, it goes through the WAV writer.
  bool IsWindowProgramWav() const {
    return sContainer == "wav" && eDepth == SampleDepth::Pcm16 && eNormalize == Normalize::Peak && !bDither;
  }
};
