#pragma once

#include <cstdint>
#include <string>

#include "soundfile/SoundFileWriter.h"

// A FLAC output encoded in parts side by side, each part by an encoder of its own, the frames put together
// into one stream with the bytes libsndfile writes for the same sound and metadata. The frames of a FLAC
// stream at libsndfile's settings are independent of each other but for their numbers, which are set
// anew (with their checks); the stream information gets the whole stream's frame sizes, length and MD5.
// The parts are made in order and kept a few ahead of the writing, so the memory held is bounded
// whatever the length.
struct FlacPartsPlan {
  std::int64_t nPartFrames = 0;  // frames a part: a whole number of blocks
  int nEncoders = 1;             // parts encoded at once
};

namespace FlacParts {

constexpr int kBlockFrames = 4096;  // libFLAC's block at libsndfile's compression level

// The plan for an output: parts of about a megabyte of samples, an encoder a thread it may take but two
// (none for one thread).
FlacPartsPlan PlanFor(const SoundFileLayout& layout);

// Whether Write takes the layout with the plan: FLAC at 16 or 24 bits, at least two parts long.
bool Takes(const SoundFileLayout& layout, const FlacPartsPlan& plan);

// Writes the sound through iFd, open for writing on an empty regular file (the stream information is
// written last, at the start). The source is asked for its frames in order, pieces of at most 16384
// frames, as by the one-encoder route. False with the reason; the descriptor stays open either way.
bool Write(int iFd, const SoundFileLayout& layout, FrameSource& source, const FlacPartsPlan& plan,
           std::string& sReason);

}  // namespace FlacParts
