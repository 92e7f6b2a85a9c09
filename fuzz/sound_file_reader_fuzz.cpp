// The libsndfile reading module on arbitrary bytes: written to a temporary file, described and read with
// every channel and with one, uncompressed files in parts. Any crash, sanitizer report, leak or hang is a
// finding.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/FuzzInputFile.h"
#include "soundfile/SoundFileReader.h"

namespace {

// Enough for every seed and mutation without letting a lying header run the fuzzer out of memory.
constexpr std::int64_t kMaxFrames = 1 << 22;
// Files of a million frames are read in parts side by side; inputs are far shorter, so every one with a
// few frames is split too, to reach that path.
constexpr std::int64_t kPartsFrom = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  const char* pszFile = WriteFuzzInput("sound_file_reader_fuzz", pData, nSize);

  SoundFileReader::ReadFailure failure;
  PlanarSound all;
  SoundFileInfo info;
  if (SoundFileReader::Read(pszFile, SoundFileReader::kAllChannels, all, &info, failure, kMaxFrames, kPartsFrom)) {
    // What was read must be consistent with what the reader says it read.
    if (all.Channels() != info.nChannels || all.Frames() != info.nFrames || all.iRate <= 0) std::abort();
    for (const std::vector<double>& channel : all.channels)
      if (static_cast<std::int64_t>(channel.size()) != info.nFrames) std::abort();
    // One channel alone is that channel of all, bit for bit (NaN included).
    PlanarSound last;
    if (!SoundFileReader::Read(pszFile, info.nChannels - 1, last, nullptr, failure, kMaxFrames, kPartsFrom) ||
        last.channels[0].size() != all.channels.back().size() ||
        (!last.channels[0].empty() && std::memcmp(last.channels[0].data(), all.channels.back().data(),
                                                  last.channels[0].size() * sizeof(double)) != 0))
      std::abort();
  } else if (failure.sText.empty()) {
    std::abort();  // every refusal says why
  }
  return 0;
}
