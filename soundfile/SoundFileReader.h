#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "soundfile/PlanarSound.h"
#include "soundfile/SoundFileInfo.h"

class StreamReadIo;
struct SoundMetadata;

// Reading every format libsndfile knows into planar doubles in 16-bit units. Every frame the file holds
// is kept: a file whose data ends before its header says loads the frames present.
namespace SoundFileReader {

constexpr int kAllChannels = -1;
constexpr std::int64_t kMaxFrames = 2147483647;  // the rhythm pass counts samples in an int
constexpr std::int64_t kPartsFrom = 1 << 20;     // shorter files are read by one thread

// Why a file was not read: whether libsndfile knew no such format (another reader may know it better),
// and the cause in words.
struct ReadFailure {
  enum class Kind { None, UnrecognisedFormat, Other };
  Kind eKind = Kind::None;
  std::string sText;
};

// The file's channel count, or 0 with the reason when it cannot read the file.
int Channels(const char* pszPath, ReadFailure& failure);

// The file's description, its frames taken from the header where its last frame can be read, else counted
// by decoding to the end. False with the reason, also when it holds no frame ("no sound data").
bool ReadInfo(const char* pszPath, SoundFileInfo& info, ReadFailure& failure);

// Reads channel iChannel (from 0) or every channel (kAllChannels) into sound; info (may be null) gets the
// description. False with a reason when libsndfile cannot read the file, the channel does not exist, the
// file holds no frame or more than nMaxFrames frames, or it changed while it was read. Uncompressed
// files of nPartsFrom frames or more are decoded in parts side by side (a test or a fuzzer passes a small
// count to reach that path with small files).
bool Read(const char* pszPath, int iChannel, PlanarSound& sound, SoundFileInfo* pInfo, ReadFailure& failure,
          std::int64_t nMaxFrames = kMaxFrames, std::int64_t nPartsFrom = kPartsFrom);

// A file's frames in order, a block at a time, in the units Read gives them: for a caller that need not
// hold the whole sound. The frames are those Read keeps, decoded in one go from the start.
class BlockReader {
 public:
  BlockReader();
  ~BlockReader();
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // Opens the file for channel iChannel (from 0) or every channel; false with the reason, as Read. An
  // uncompressed file is decoded in nParts parts side by side (the same frames).
  bool Open(const char* pszPath, int iChannel, ReadFailure& failure, int nParts = 1);
  // Opens a stream, read once as the frames are taken, for the channel fnChannel gives for the stream's
  // count (or kAllChannels); pMetadata (may be null) gets what its header says beside the samples.
  bool Open(StreamReadIo& stream, const std::function<int(int nFileChannels)>& fnChannel, ReadFailure& failure,
            SoundMetadata* pMetadata);
  std::int64_t ClaimedFrames() const;  // as the header says, -1 when it does not
  int Format() const;                  // libsndfile's format word
  int Channels() const;      // kept
  int FileChannels() const;  // in the file
  int Rate() const;
  const SoundFileInfo& Info() const;  // its frames are those read so far
  // Up to nMax frames (at most 16384), channel k to ppOut[k]; how many, 0 at the end.
  int Next(double* const* ppOut, int nMax);
  // Once the end is reached: false with the reason when the file held no frame, more than kMaxFrames, or
  // changed while it was read.
  bool Finished(ReadFailure& failure) const;

 struct State;

 private:
  std::unique_ptr<State> m_pState;
};

}  // namespace SoundFileReader
