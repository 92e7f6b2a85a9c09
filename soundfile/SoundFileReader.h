#pragma once

#include <cstdint>
#include <string>

#include "soundfile/PlanarSound.h"
#include "soundfile/SoundFileInfo.h"

// Reading every format libsndfile knows into planar doubles in 16-bit units. Every frame the file holds
// is kept: a file whose data ends before its header says loads the frames present.
namespace SoundFileReader {

constexpr int kAllChannels = -1;
constexpr std::int64_t kMaxFrames = 2147483647;  // the rhythm pass counts samples in an int

// The file's channel count, or 0 with libsndfile's reason when it cannot read the file.
int Channels(const char* pszPath, std::string& sReason);

// The file's description, its frames taken from the header where its last frame can be read, else counted
// by decoding to the end. False with libsndfile's reason.
bool ReadInfo(const char* pszPath, SoundFileInfo& info, std::string& sReason);

// Reads channel iChannel (from 0) or every channel (kAllChannels) into sound; info (may be null) gets the
// description. False with a reason when libsndfile cannot read the file, the channel does not exist or
// the file holds more than nMaxFrames frames.
bool Read(const char* pszPath, int iChannel, PlanarSound& sound, SoundFileInfo* pInfo, std::string& sReason,
          std::int64_t nMaxFrames = kMaxFrames);

}  // namespace SoundFileReader
