#pragma once

#include <cstdint>
#include <string>

#include "soundfile/SoundFileWriter.h"

struct SoundMetadata;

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
  bool bDepthFromInput = false;  // no depth asked for: the input's is taken once it is known
  int iRate = 0;                 // the rate written; 0: the input's
  std::uint32_t uStreamSerial = 0;  // an Ogg output's stream serial, from the seed: the same run, the same bytes
  const SoundMetadata* pMetadata = nullptr;  // the input's channel map and tags, when there is an input
  int nThreads = 0;                          // threads the run was given (--threads); 0: every core

  // The window's own file: 16-bit WAV, peak at 32767, truncated. Mono, it goes through the WAV writer.
  bool IsWindowProgramWav() const {
    return sContainer == "wav" && eDepth == SampleDepth::Pcm16 && eNormalize == Normalize::Peak && !bDither &&
           iRate == 0;
  }
};

// The Ogg stream serial of a run with this seed.
inline std::uint32_t StreamSerialOf(std::uint32_t uSeed) { return (uSeed ^ 0x5A17C0DEu) * 0x9E3779B1u; }
