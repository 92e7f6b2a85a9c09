#pragma once

#include <cstdint>
#include <string>

struct SoundMetadata;

// The depth of written samples.
enum class SampleDepth { Pcm16, Pcm24, Pcm32, Float };

// Makes the frames of an output, asked for in order from the first frame to the last, a piece at a time.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // Integer depths: each sample at 32-bit scale (a 16-bit s as s × 65536, a 24-bit one as s × 256).
  virtual void FillInt(std::int64_t iFrame, int nFrames, std::int32_t* pInterleaved) = 0;
  // Float depth, and the codecs that hold no depth: full scale is 1.0.
  virtual void FillFloat(std::int64_t iFrame, int nFrames, float* pInterleaved) = 0;
};

// An output: its container by name ("wav", "flac", "aiff", "ogg", "opus", "caf", "au"), the depth, the
// rate, the channels and the frames.
struct SoundFileLayout {
  std::string sContainer;
  SampleDepth eDepth = SampleDepth::Pcm16;
  int iRate = 44100;
  int nChannels = 1;
  std::int64_t nFrames = 0;
  std::uint32_t uStreamSerial = 0;  // the serial every page of an Ogg output carries
  const SoundMetadata* pMetadata = nullptr;  // the input's, carried over where the container holds it
  int nThreads = 0;  // threads the writer may keep busy (0: every core; 1: the caller's alone, libsndfile's route)
};

namespace SoundFileWriter {

bool IsContainer(const std::string& sName);
// The container a file name's extension names (".wav", ".flac", ".aiff", ".aif", ".ogg", ".opus", ".caf",
// ".au", any letter case), or an empty text.
std::string ContainerOfPath(const std::string& sPath);
// Whether the container's codec has a depth at all (Ogg Vorbis and Opus do not: --bits is ignored).
bool HasDepth(const std::string& sContainer);
// Whether the container holds the depth (FLAC: 16 or 24 bits).
bool HoldsDepth(const std::string& sContainer, SampleDepth eDepth);

// Whether Opus takes the rate.
bool IsOpusRate(int iRate);

// Whether Write would take the layout (container, depth, rate and channels); false with the reason.
bool CanWrite(const SoundFileLayout& layout, std::string& sReason);

// Whether the output is a WAV whose data would pass what a RIFF size field holds (4 GB, less room for the
// header): Write makes it RF64.
bool NeedsRf64(const SoundFileLayout& layout);

// Writes the sound through iFd, which must be open for writing on an empty regular file
// (libsndfile seeks back to finish the header). A WAV whose data would pass 4 GB is written as RF64. No time
// of writing goes into the file (float WAV and AIFF get no PEAK chunk) and an Ogg stream has the layout's
// serial, so that the same sound gives the same bytes. A long FLAC output is encoded in parts side by
// side (FlacParts), with the bytes libsndfile's one encoder writes. False with libsndfile's reason (or the
// parted writer's); the descriptor stays open either way.
bool Write(int iFd, const SoundFileLayout& layout, FrameSource& source, std::string& sReason);

}  // namespace SoundFileWriter
