#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "soundfile/SoundFileWriter.h"

// The bytes libsndfile writes before the first frame of a FLAC output of the layout: "fLaC", the stream
// information and every other metadata block it adds for the layout's metadata. Taken from a file of one
// silent frame that libsndfile writes to memory, so the blocks are its own whatever it makes of the tags;
// the stream information's sizes, length and MD5 are that file's and are for the caller to set.
namespace FlacHeaderOfLibsndfile {

bool Make(const SoundFileLayout& layout, std::vector<std::uint8_t>& header, std::string& sReason);

// Where the fields that depend on the frames sit in the header: the smallest and largest frame sizes
// (24 bits each), the total samples (the low 36 bits of 5 bytes) and the MD5.
constexpr std::size_t kMinFrameSizeAt = 12, kMaxFrameSizeAt = 15, kTotalSamplesAt = 21, kMd5At = 26;

}  // namespace FlacHeaderOfLibsndfile
