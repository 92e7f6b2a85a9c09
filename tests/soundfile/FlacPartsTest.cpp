#include "soundfile/FlacParts.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "soundfile/FlacFrameNumber.h"
#include "soundfile/Md5.h"
#include "soundfile/SoundMetadata.h"
#include "soundfile/SoundMetadataWrite.h"
#include "tests/soundfile/LibsndfileFiles.h"
#include "tests/soundfile/ThreadStartFailure.h"
#include "tests/support/TempFolder.h"

namespace {

// Sound that FLAC codes in frames of many sizes: noise whose loudness wanders, a sine, a silent stretch
// (the smallest frames) and full-scale samples, different in every channel.
class Varied : public FrameSource {
 public:
  Varied(SampleDepth eDepth, int nChannels) : m_iShift(eDepth == SampleDepth::Pcm16 ? 16 : 8), m_nChannels(nChannels) {}
  std::int32_t At(std::int64_t i, int ch) const {
    if (i % 50000 >= 30000 && i % 50000 < 40000) return 0;
    const std::uint32_t u = static_cast<std::uint32_t>(i * 7 + ch) * 2654435761u;
    const std::int64_t iLoud = 1 + (i / 3000 + ch) % 9;
    std::int64_t v = static_cast<std::int64_t>(u >> 16) % (1 << (iLoud + 5)) + ((i * (ch + 2)) % 997) * 20 - 10000;
    if (i % 7777 == 0) v = ch % 2 ? -32768 : 32767;
    if (m_iShift == 8) v = v * 256 + static_cast<std::int64_t>(u & 0xFF);
    v = v < -(1LL << (31 - m_iShift)) ? -(1LL << (31 - m_iShift)) : v;
    v = v >= (1LL << (31 - m_iShift)) ? (1LL << (31 - m_iShift)) - 1 : v;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << m_iShift);
  }
  void FillInt(std::int64_t iFrame, int nFrames, std::int32_t* p) override {
    for (int f = 0; f < nFrames; ++f)
      for (int ch = 0; ch < m_nChannels; ++ch) *p++ = At(iFrame + f, ch);
  }
  void FillFloat(std::int64_t, int, float*) override { ADD_FAILURE() << "a FLAC output takes integers"; }

 private:
  int m_iShift;
  int m_nChannels;
};

SoundMetadata Tags() {
  SoundMetadata metadata;
  metadata.strings = {{SF_STR_TITLE, "Take 3"}, {SF_STR_ARTIST, "Zoë & the Drums"}, {SF_STR_COMMENT, "a=b"}};
  metadata.channelMap = {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT};  // not FLAC's: left out by both routes
  return metadata;
}

int OpenEmpty(const std::string& sPath) { return open(sPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); }

// The test's own reference: libsndfile's FLAC, fed as the writer's own route feeds it.
std::vector<std::uint8_t> ThroughLibsndfile(const std::string& sPath, const SoundFileLayout& layout) {
  SF_INFO info{};
  info.samplerate = layout.iRate;
  info.channels = layout.nChannels;
  info.format = SF_FORMAT_FLAC | (layout.eDepth == SampleDepth::Pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
  SNDFILE* pFile = sf_open(sPath.c_str(), SFM_WRITE, &info);
  EXPECT_TRUE(pFile) << sf_strerror(nullptr);
  if (!pFile) return {};
  if (layout.pMetadata) SoundMetadataIo::Apply(pFile, layout.nChannels, *layout.pMetadata);
  Varied source(layout.eDepth, layout.nChannels);
  std::vector<std::int32_t> piece(static_cast<std::size_t>(16384 * layout.nChannels));
  for (std::int64_t i = 0; i < layout.nFrames; i += 16384) {
    const int n = static_cast<int>(layout.nFrames - i < 16384 ? layout.nFrames - i : 16384);
    source.FillInt(i, n, piece.data());
    EXPECT_EQ(sf_writef_int(pFile, piece.data(), n), n);
  }
  EXPECT_EQ(sf_close(pFile), 0);
  return ReadBytes(sPath);
}

std::vector<std::uint8_t> InParts(const std::string& sPath, const SoundFileLayout& layout, const FlacPartsPlan& plan) {
  const int iFd = OpenEmpty(sPath);
  Varied source(layout.eDepth, layout.nChannels);
  std::string sReason;
  EXPECT_TRUE(iFd >= 0 && FlacParts::Write(iFd, layout, source, plan, sReason)) << sReason;
  if (iFd >= 0) close(iFd);
  return ReadBytes(sPath);
}

SoundFileLayout Flac(SampleDepth eDepth, int nChannels, int iRate, std::int64_t nFrames) {
  SoundFileLayout layout;
  layout.sContainer = "flac";
  layout.eDepth = eDepth;
  layout.nChannels = nChannels;
  layout.iRate = iRate;
  layout.nFrames = nFrames;
  return layout;
}

}  // namespace

// The parted stream is libsndfile's byte for byte, whatever the depth, channels, rate, length (a short last
// frame or none, parts of one block), metadata and encoders; and it decodes to the samples it was given.
TEST(FlacParts, WritesLibsndfilesBytesInParts) {
  TempFolder folder;
  const SoundMetadata tags = Tags();
  struct Case {
    SampleDepth eDepth;
    int nChannels, iRate;
    std::int64_t nFrames, nPartFrames;
    bool bTags;
  };
  const SampleDepth k16 = SampleDepth::Pcm16, k24 = SampleDepth::Pcm24;
  for (const Case& c : {
           Case{k16, 1, 44100, 2 * 4096, 4096, false},              // two parts of one block each
           Case{k24, 2, 48000, 5 * 8192 + 1, 8192, true},           // a last frame of one sample
           Case{k16, 3, 96000, 3 * 12288 + 4000, 12288, true},      // parts of three blocks, a short last frame
           Case{k24, 2, 44100, 200 * 4096, 16384, false},           // frame numbers of two bytes
           Case{k24, 1, 22050, 2 * 12288 + 100, 12288, true},    // a last part shorter than a block
           Case{k16, 2, 192000, 4 * 65536, 65536, true},
       }) {
    SoundFileLayout layout = Flac(c.eDepth, c.nChannels, c.iRate, c.nFrames);
    if (c.bTags) layout.pMetadata = &tags;
    const std::vector<std::uint8_t> reference = ThroughLibsndfile(folder / "reference.flac", layout);
    for (int nEncoders : {1, 3}) {
      const std::string sLabel = std::to_string(c.nChannels) + " channels, " + std::to_string(c.nFrames) +
                                 " frames, " + std::to_string(nEncoders) + " encoders";
      ASSERT_TRUE(FlacParts::Takes(layout, {c.nPartFrames, nEncoders})) << sLabel;
      EXPECT_TRUE(InParts(folder / "parts.flac", layout, {c.nPartFrames, nEncoders}) == reference) << sLabel;
    }
    SF_INFO info{};
    const std::vector<std::vector<double>> back = sndtest::Read(folder / "parts.flac", &info);
    ASSERT_EQ(info.frames, c.nFrames);
    ASSERT_EQ(static_cast<int>(back.size()), c.nChannels);
    const Varied source(c.eDepth, c.nChannels);
    std::int64_t nWrong = 0;
    for (std::int64_t i = 0; i < c.nFrames; ++i)
      for (int ch = 0; ch < c.nChannels; ++ch) nWrong += back[ch][i] != source.At(i, ch) / 65536.0;
    EXPECT_EQ(nWrong, 0) << c.nFrames << " frames";
  }
}

// Past 2048 frames a frame's number takes three bytes; the writer's own plan (as SoundFileWriter takes
// it) and a caller that can start no thread give libsndfile's bytes too.
TEST(FlacParts, LongStreamsTheDefaultPlanAndNoThreads) {
  TempFolder folder;
  const SoundFileLayout mono = Flac(SampleDepth::Pcm16, 1, 44100, 2100 * 4096 + 77);
  const std::vector<std::uint8_t> reference = ThroughLibsndfile(folder / "reference.flac", mono);
  EXPECT_TRUE(InParts(folder / "parts.flac", mono, {64 * 4096, 4}) == reference);

  const SoundMetadata tags = Tags();
  SoundFileLayout stereo = Flac(SampleDepth::Pcm24, 2, 48000, 3 * 131072 + 999);
  stereo.pMetadata = &tags;
  ASSERT_TRUE(FlacParts::Takes(stereo, FlacParts::PlanFor(stereo)));
  const std::vector<std::uint8_t> stereoReference = ThroughLibsndfile(folder / "reference.flac", stereo);
  {
    const int iFd = OpenEmpty(folder / "writer.flac");
    Varied source(stereo.eDepth, stereo.nChannels);
    std::string sReason;
    EXPECT_TRUE(iFd >= 0 && SoundFileWriter::Write(iFd, stereo, source, sReason)) << sReason;
    if (iFd >= 0) close(iFd);
    EXPECT_TRUE(ReadBytes(folder / "writer.flac") == stereoReference);
  }
  const int nRefusedBefore = NoNewThreads::Refused();
  NoNewThreads noThreads;
  EXPECT_TRUE(InParts(folder / "alone.flac", stereo, {16384, 4}) == stereoReference);
  EXPECT_GT(NoNewThreads::Refused(), nRefusedBefore);
}

// Short outputs, other containers and depths FLAC does not hold are not the parted writer's.
TEST(FlacParts, TakesLongFlacAtSixteenAndTwentyFourBitsOnly) {
  SoundFileLayout layout = Flac(SampleDepth::Pcm24, 2, 48000, 2 * 16384);
  EXPECT_TRUE(FlacParts::Takes(layout, {16384, 2}));
  EXPECT_FALSE(FlacParts::Takes(layout, {16384 + 1, 2}));  // not a whole number of blocks
  layout.nFrames = 2 * 16384 - 1;
  EXPECT_FALSE(FlacParts::Takes(layout, {16384, 2}));
  layout.nFrames = 1 << 20;
  for (SampleDepth eDepth : {SampleDepth::Pcm32, SampleDepth::Float}) {
    layout.eDepth = eDepth;
    EXPECT_FALSE(FlacParts::Takes(layout, {16384, 2}));
  }
  layout.eDepth = SampleDepth::Pcm16;
  layout.sContainer = "wav";
  EXPECT_FALSE(FlacParts::Takes(layout, {16384, 2}));
  // About a megabyte of samples a part, whole pieces of the source, whatever the channels.
  for (int nChannels : {1, 2, 3, 8}) {
    const FlacPartsPlan plan = FlacParts::PlanFor(Flac(SampleDepth::Pcm16, nChannels, 44100, 1 << 24));
    EXPECT_EQ(plan.nPartFrames % 16384, 0) << nChannels;
    EXPECT_LE(plan.nPartFrames * nChannels * 4, 1 << 20) << nChannels;
    EXPECT_GE(plan.nEncoders, 1);
  }
  // The run's thread count bounds the encoders: two threads of it hash and write; one thread is libsndfile's.
  SoundFileLayout given = Flac(SampleDepth::Pcm24, 2, 48000, 1 << 24);
  for (const auto& [nThreads, nEncoders] : std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {4, 2}, {64, 8}}) {
    given.nThreads = nThreads;
    EXPECT_EQ(FlacParts::PlanFor(given).nEncoders, nEncoders) << nThreads;
  }
  given.nThreads = 1;
  EXPECT_FALSE(FlacParts::Takes(given, FlacParts::PlanFor(given)));
}

// A write that fails midway (here the file size limit) ends every stage with the system's reason.
TEST(FlacParts, AFailedWriteStopsWithTheReason) {
  TempFolder folder;
  const SoundFileLayout layout = Flac(SampleDepth::Pcm24, 2, 48000, 40 * 16384);
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limit = old;
  limit.rlim_cur = 200000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  for (int nEncoders : {1, 4}) {
    const int iFd = OpenEmpty(folder / "limited.flac");
    Varied source(layout.eDepth, layout.nChannels);
    std::string sReason;
    EXPECT_FALSE(FlacParts::Write(iFd, layout, source, {16384, nEncoders}, sReason));
    EXPECT_EQ(sReason, std::strerror(EFBIG));
    close(iFd);
  }
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, SIG_DFL);
}

// A frame renumbered keeps its body; its number's coding grows with the number (1 to 6 bytes here), and
// its checks are made anew. Anything but a whole frame is refused.
TEST(FlacParts, FramesAreRenumberedWithTheirChecks) {
  // A frame of one silent mono 16-bit sample at 44.1 kHz, number 0: the header (its block size in 16 bits),
  // its CRC-8, a constant subframe, the CRC-16.
  std::vector<std::uint8_t> frame = {0xFF, 0xF8, 0x79, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  frame[7] = FlacFrameNumber::Crc8(frame.data(), 7);
  const std::uint16_t uCrc = FlacFrameNumber::Crc16(frame.data(), 11);
  frame[11] = static_cast<std::uint8_t>(uCrc >> 8);
  frame[12] = static_cast<std::uint8_t>(uCrc);
  struct Case {
    std::uint64_t iFrame;
    std::vector<std::uint8_t> coded;
  };
  for (const Case& c : {Case{0, {0x00}}, Case{127, {0x7F}}, Case{128, {0xC2, 0x80}}, Case{2047, {0xDF, 0xBF}},
                        Case{2048, {0xE0, 0xA0, 0x80}}, Case{65536, {0xF0, 0x90, 0x80, 0x80}},
                        Case{0x7FFFFFFF, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}}}) {
    std::vector<std::uint8_t> out = {0x55};
    ASSERT_TRUE(FlacFrameNumber::AppendRenumbered(frame.data(), frame.size(), c.iFrame, out)) << c.iFrame;
    ASSERT_EQ(out.size(), 1 + frame.size() - 1 + c.coded.size());
    EXPECT_TRUE(std::vector<std::uint8_t>(out.begin() + 5, out.begin() + 5 + c.coded.size()) == c.coded) << c.iFrame;
    const std::size_t iCrc8 = 5 + c.coded.size() + 2;  // after the number and the 16-bit block size
    EXPECT_EQ(out[iCrc8], FlacFrameNumber::Crc8(out.data() + 1, iCrc8 - 1)) << c.iFrame;
    EXPECT_EQ(FlacFrameNumber::Crc16(out.data() + 1, out.size() - 1), 0) << c.iFrame;  // a frame with its CRC gives 0
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(FlacFrameNumber::AppendRenumbered(out.data() + 1, out.size() - 1, 0, back));
    EXPECT_TRUE(back == frame) << c.iFrame;
  }
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> badCrc8 = frame, variable = frame;
  badCrc8[7] ^= 1;
  variable[1] = 0xF9;  // a variable block size: the sample number, not a frame number
  for (const std::vector<std::uint8_t>* p : {&badCrc8, &variable})
    EXPECT_FALSE(FlacFrameNumber::AppendRenumbered(p->data(), p->size(), 5, out));
  EXPECT_FALSE(FlacFrameNumber::AppendRenumbered(frame.data(), 8, 5, out));  // cut short
  EXPECT_TRUE(out.empty());
}

// MD5 against RFC 1321's examples, and the same digest whatever pieces the bytes come in.
TEST(FlacParts, Md5OfBytesInAnyPieces) {
  const auto hex = [](const std::array<std::uint8_t, 16>& d) {
    std::string s;
    for (std::uint8_t b : d) s += "0123456789abcdef"[b >> 4], s += "0123456789abcdef"[b & 15];
    return s;
  };
  struct Case {
    const char* pszText;
    const char* pszDigest;
  };
  for (const Case& c : {Case{"", "d41d8cd98f00b204e9800998ecf8427e"}, Case{"abc", "900150983cd24fb0d6963f7d28e17f72"},
                        Case{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                        Case{"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                             "57edf4a22be3c955ac49da2e2107b67a"}}) {
    for (std::size_t nPiece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{100}}) {
      Md5 md5;
      const std::size_t n = std::strlen(c.pszText);
      for (std::size_t i = 0; i < n; i += nPiece) md5.Add(c.pszText + i, n - i < nPiece ? n - i : nPiece);
      EXPECT_EQ(hex(md5.Finish()), c.pszDigest) << c.pszText << " in pieces of " << nPiece;
    }
  }
  // Around the lengths where the padding takes a block of its own.
  for (std::size_t n : {55, 56, 63, 64, 65, 119, 120}) {
    const std::vector<std::uint8_t> bytes(n, 0xA5);
    Md5 whole, split;
    whole.Add(bytes.data(), n);
    split.Add(bytes.data(), n / 3);
    split.Add(bytes.data() + n / 3, n - n / 3);
    EXPECT_EQ(hex(whole.Finish()), hex(split.Finish())) << n;
  }
}
