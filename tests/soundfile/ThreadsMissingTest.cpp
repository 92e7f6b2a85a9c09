/*
 * Checks that reading and writing sound files give the same results when no thread can start. Two
 * WAV files and a reference FLAC are made while threads still work; then a NoNewThreads object
 * refuses new ones until the test ends, the WAVs are read back, and the FLAC is written again and
 * compared byte for byte.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "soundfile/SoundFileReader.h"
#include "soundfile/SoundFileWriter.h"
#include "tests/soundfile/LibsndfileFiles.h"
#include "tests/soundfile/ThreadStartFailure.h"
#include "tests/support/TempFolder.h"

namespace {

// A noisy ramp, a different one per channel.
class Pattern : public FrameSource {
 public:
  explicit Pattern(int nChannels) : m_nChannels(nChannels) {}
  void FillInt(std::int64_t iFrame, int nFrames, std::int32_t* p) override {
    // Each value follows from its frame and channel numbers alone, so pieces come out alike in
    // whatever order they are asked for. Frame 1 gives 7919 - 32768 = -24849 in channel 0 and
    // 15838 - 32768 = -16930 in channel 1, moved to the top 16 bits.
    for (int f = 0; f < nFrames; ++f)
      for (int ch = 0; ch < m_nChannels; ++ch)
        *p++ = static_cast<std::int32_t>(((iFrame + f) * 7919 * (ch + 1)) % 65536 - 32768) << 16;
  }
  void FillFloat(std::int64_t iFrame, int nFrames, float* p) override {
    for (int f = 0; f < nFrames; ++f)
      for (int ch = 0; ch < m_nChannels; ++ch) *p++ = static_cast<float>(((iFrame + f) * (ch + 3)) % 200) / 200;
  }

 private:
  int m_nChannels;
};

std::vector<std::uint8_t> Written(const std::string& sPath, const SoundFileLayout& layout) {
  const int iFd = open(sPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  Pattern source(layout.nChannels);
  std::string sReason;
  // A descriptor that did not open skips the write, and the check below then fails with an empty
  // reason.
  const bool bOk = iFd >= 0 && SoundFileWriter::Write(iFd, layout, source, sReason);
  if (iFd >= 0) close(iFd);
  EXPECT_TRUE(bOk) << sReason;
  return ReadBytes(sPath);
}

}  // namespace

// When no thread can start, the reader's parts and page preparation and the writer's helper are done on
// the calling thread: the same samples and the same bytes as with threads.
TEST(SoundFileThreads, WorkIsDoneWithoutThreadsThatCannotStart) {
  TempFolder folder;
  std::vector<std::vector<double>> stereo(2, std::vector<double>(40000));
  for (int i = 0; i < 40000; ++i) {
    stereo[0][i] = (i * 13) % 60000 - 30000;
    // The half does not fit a 16-bit sample, so this file is written with 24.
    stereo[1][i] = (i * 29) % 50000 - 25000 + 0.5;
  }
  // 9000000 doubles take 72000000 bytes, just above 64 MB (67108864).
  std::vector<std::vector<double>> mono(1, std::vector<double>(9000000));  // arrays of over 64 MB: prepared in parts
  for (std::size_t i = 0; i < mono[0].size(); ++i) mono[0][i] = static_cast<double>(i % 65536) - 32768;
  const std::string sStereo = folder / "stereo.wav", sMono = folder / "mono.wav";
  ASSERT_TRUE(sndtest::Write(sStereo, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, stereo));
  ASSERT_TRUE(sndtest::Write(sMono, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, mono));

  SoundFileLayout layout;
  layout.sContainer = "flac";
  layout.nChannels = 2;
  layout.nFrames = 1000000;  // several buffers of output
  const std::vector<std::uint8_t> flac = Written(folder / "threads.flac", layout);

  // The count runs on for the whole program, so only its growth from here tells about this test.
  const int nRefusedBefore = NoNewThreads::Refused();
  NoNewThreads noThreads;
  struct Case {
    const std::string* pPath;
    const std::vector<std::vector<double>>* pValues;
    std::int64_t nPartsFrom;
  };
  // With 1000 as the limit, even the 40000 stereo frames are enough for reading in parts.
  for (const Case& c : {Case{&sStereo, &stereo, 1000}, Case{&sMono, &mono, SoundFileReader::kPartsFrom}}) {
    PlanarSound sound;
    SoundFileReader::ReadFailure failure;
    ASSERT_TRUE(SoundFileReader::Read(c.pPath->c_str(), SoundFileReader::kAllChannels, sound, nullptr, failure,
                                      SoundFileReader::kMaxFrames, c.nPartsFrom))
        << failure.sText;
    EXPECT_TRUE(sound.channels == *c.pValues) << *c.pPath;
  }
  EXPECT_TRUE(Written(folder / "alone.flac", layout) == flac);
  // Without this, the test would also pass if no thread had ever been asked for.
  EXPECT_GT(NoNewThreads::Refused(), nRefusedBefore + 3);  // threads were asked for, and refused
}
