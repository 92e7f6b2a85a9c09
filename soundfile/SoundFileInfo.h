#pragma once

#include <cstdint>
#include <string>

// What a sound file is, in the words `info` prints.
struct SoundFileInfo {
  std::string sFormat;   // the container: "wav", "rf64", "w64", "aiff", "flac", "ogg", "caf", "au", "mp3", ...
  std::string sSubtype;  // the sample coding: "pcm16", "pcm24", "float32", "vorbis", "opus", ...
  int nBits = 0;         // bits per sample of PCM and float codings; 0 for compressed ones
  int nChannels = 0;
  int iRate = 0;
  std::int64_t nFrames = 0;  // the frames a reader actually gets from the file
};
