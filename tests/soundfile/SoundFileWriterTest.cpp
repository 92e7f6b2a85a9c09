#include "soundfile/SoundFileWriter.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

// The output's vocabulary: containers by name and extension, the depths they hold, and where a WAV turns
// into RF64 (4 GB of data less room for the header; only WAV does).
TEST(SoundFileWriter, ContainersDepthsAndTheRf64Limit) {
  struct Case {
    const char* pszPath;
    const char* pszContainer;
  };
  for (const Case& c : {Case{"a.wav", "wav"}, Case{"x/b.FLAC", "flac"}, Case{"c.aif", "aiff"}, Case{"d.aiff", "aiff"},
                        Case{"e.ogg", "ogg"}, Case{"f.opus", "opus"}, Case{"g.caf", "caf"}, Case{"h.au", "au"},
                        Case{"i.mp4", ""}, Case{"j", ""}, Case{"k.d/l", ""}})
    EXPECT_EQ(SoundFileWriter::ContainerOfPath(c.pszPath), c.pszContainer) << c.pszPath;
  EXPECT_TRUE(SoundFileWriter::HoldsDepth("flac", SampleDepth::Pcm24));
  EXPECT_FALSE(SoundFileWriter::HoldsDepth("flac", SampleDepth::Pcm32));
  EXPECT_FALSE(SoundFileWriter::HoldsDepth("flac", SampleDepth::Float));
  EXPECT_TRUE(SoundFileWriter::HoldsDepth("aiff", SampleDepth::Float));
  EXPECT_FALSE(SoundFileWriter::HasDepth("opus"));
  EXPECT_TRUE(SoundFileWriter::HasDepth("au"));

  SoundFileLayout layout;
  layout.sContainer = "wav";
  layout.eDepth = SampleDepth::Pcm24;
  layout.nChannels = 2;
  layout.nFrames = 715000000;  // 4.29e9 bytes: within 32 bits
  EXPECT_FALSE(SoundFileWriter::NeedsRf64(layout));
  layout.nFrames = 716000000;  // 4.296e9 bytes: beyond
  EXPECT_TRUE(SoundFileWriter::NeedsRf64(layout));
  layout.sContainer = "caf";
  EXPECT_FALSE(SoundFileWriter::NeedsRf64(layout));
  layout.sContainer = "wav";
  layout.eDepth = SampleDepth::Pcm16;
  layout.nChannels = 1;
  layout.nFrames = 2147483000;  // the longest mono 16-bit sound: RIFF holds it
  EXPECT_FALSE(SoundFileWriter::NeedsRf64(layout));
}

namespace {

// Integer samples at 32-bit scale from a pattern that passes every byte value, with both extremes.
class PatternInts : public FrameSource {
 public:
  explicit PatternInts(int nChannels) : m_nChannels(nChannels) {}
  static std::int32_t At(std::int64_t i) {
    if (i % 1001 == 7) return INT32_MIN;
    if (i % 1001 == 8) return INT32_MAX;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(i * 2654435761u) ^ static_cast<std::uint32_t>(i));
  }
  void FillInt(std::int64_t iFrame, int nFrames, std::int32_t* p) override {
    for (std::int64_t i = iFrame * m_nChannels; i < (iFrame + nFrames) * m_nChannels; ++i) *p++ = At(i);
  }
  void FillFloat(std::int64_t, int, float*) override { ADD_FAILURE() << "floats asked for"; }

 private:
  int m_nChannels;
};

std::vector<char> Bytes(const std::string& sPath) {
  std::ifstream in(sPath, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// A WAV of integers, over many pieces and a short last one, holds the very bytes libsndfile writes when
// handed the samples itself, at every integer depth; a descriptor that cannot be written says why.
TEST(SoundFileWriter, WavIntegersAreTheBytesLibsndfileWrites) {
  TempFolder folder;
  constexpr std::int64_t kFrames = 300007;
  struct Case {
    SampleDepth eDepth;
    int iSubtype;
    int nChannels;
  };
  for (const Case c : {Case{SampleDepth::Pcm16, SF_FORMAT_PCM_16, 1}, Case{SampleDepth::Pcm24, SF_FORMAT_PCM_24, 2},
                       Case{SampleDepth::Pcm24, SF_FORMAT_PCM_24, 3}, Case{SampleDepth::Pcm32, SF_FORMAT_PCM_32, 2}}) {
    SCOPED_TRACE(testing::Message() << c.iSubtype << ", " << c.nChannels << " channels");
    const std::string sOurs = folder / "ours.wav", sTheirs = folder / "theirs.wav";
    SoundFileLayout layout;
    layout.sContainer = "wav";
    layout.eDepth = c.eDepth;
    layout.nChannels = c.nChannels;
    layout.nFrames = kFrames;
    PatternInts source(c.nChannels);
    std::string sReason;
    const int iFd = open(sOurs.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(iFd, 0);
    EXPECT_TRUE(SoundFileWriter::Write(iFd, layout, source, sReason)) << sReason;
    close(iFd);

    SF_INFO info{};
    info.samplerate = layout.iRate;
    info.channels = c.nChannels;
    info.format = SF_FORMAT_WAV | c.iSubtype;
    SNDFILE* pFile = sf_open(sTheirs.c_str(), SFM_WRITE, &info);
    ASSERT_NE(pFile, nullptr) << sf_strerror(nullptr);
    sf_command(pFile, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    std::vector<std::int32_t> all(static_cast<std::size_t>(kFrames) * c.nChannels);
    source.FillInt(0, static_cast<int>(kFrames), all.data());
    ASSERT_EQ(sf_writef_int(pFile, all.data(), kFrames), kFrames);
    sf_close(pFile);
    EXPECT_TRUE(Bytes(sOurs) == Bytes(sTheirs));

    const int iReadOnly = open(sOurs.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(iReadOnly, 0);
    EXPECT_FALSE(SoundFileWriter::Write(iReadOnly, layout, source, sReason));
    EXPECT_EQ(sReason, std::strerror(EBADF));
    close(iReadOnly);
  }
}
