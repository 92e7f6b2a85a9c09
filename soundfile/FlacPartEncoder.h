#pragma once

#include <FLAC/stream_encoder.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "soundfile/SoundFileWriter.h"

// One part on its way: its samples, the bytes its MD5 is taken of, its renumbered frames.
struct FlacPart {
  std::int64_t iPart = -1;
  int nFrames = 0;
  std::vector<std::int32_t> samples;
  std::vector<std::uint8_t> hashed;  // the samples as the MD5 takes them: little-endian, the depth's bytes
  std::vector<std::uint8_t> frames;
  std::uint32_t uMinFrame = std::numeric_limits<std::uint32_t>::max(), uMaxFrame = 0;
  bool bPacked = false, bEncoded = false;
  std::string sFailure;
};

// One part's frames by libFLAC at libsndfile's settings (compression level 5), numbered for their place in
// the whole stream. One encoder, made once, encodes part after part.
class FlacPartEncoder {
 public:
  FlacPartEncoder();
  ~FlacPartEncoder();
  FlacPartEncoder(const FlacPartEncoder&) = delete;
  FlacPartEncoder& operator=(const FlacPartEncoder&) = delete;

  // The part's frames (its samples at the depth's scale by now), the first numbered for the part's place
  // among parts of nPartFrames; part.sFailure says why when it fails. Throws std::bad_alloc when memory
  // runs out, in libFLAC or in the part's frames.
  void Encode(const SoundFileLayout& layout, std::int64_t nPartFrames, FlacPart& part);

 private:
  FLAC__StreamEncoder* m_pEncoder;
};
