#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "soundfile/BlocksAhead.h"
#include "soundfile/FramesAhead.h"
#include "soundfile/SoundFileReader.h"
#include "tests/soundfile/LibsndfileFiles.h"
#include "tests/soundfile/ThreadStartFailure.h"
#include "tests/support/TempFolder.h"

namespace {

// Frames numbered through, which notes every call: its place, its length, and whether another call was
// under way meanwhile.
class Counting : public FrameSource {
 public:
  explicit Counting(int nChannels) : m_nChannels(nChannels) {}
  void FillInt(std::int64_t iFrame, int nFrames, std::int32_t* p) override {
    Enter(iFrame, nFrames);
    for (int f = 0; f < nFrames; ++f)
      for (int ch = 0; ch < m_nChannels; ++ch) *p++ = static_cast<std::int32_t>((iFrame + f) * 10 + ch);
    --m_nInside;
  }
  void FillFloat(std::int64_t iFrame, int nFrames, float* p) override {
    Enter(iFrame, nFrames);
    for (int f = 0; f < nFrames * m_nChannels; ++f) *p++ = static_cast<float>(iFrame * m_nChannels + f);
    --m_nInside;
  }
  std::vector<std::int64_t> calls;  // iFrame, nFrames of each
  bool bOverlapped = false;

 private:
  void Enter(std::int64_t iFrame, int nFrames) {
    if (m_nInside++ != 0) bOverlapped = true;
    calls.push_back(iFrame);
    calls.push_back(nFrames);
  }
  int m_nChannels;
  std::atomic<int> m_nInside{0};
};

// Frames 0, 1, 2 ... of each channel (channel ch adds ch × 1e6), made in blocks of uneven lengths.
struct Ramp {
  std::int64_t nTotal;
  std::int64_t iNext = 0;
  int nCalls = 0;
  bool bCalledAfterEnd = false;
  int Make(double* const* ppOut, int nMax, int nChannels) {
    if (iNext < 0) bCalledAfterEnd = true;
    ++nCalls;
    const int n = static_cast<int>(std::min<std::int64_t>({nMax, nTotal - iNext, 1 + (nCalls * 1237) % nMax}));
    if (n <= 0) {
      iNext = -1;  // the end was told
      return 0;
    }
    for (int ch = 0; ch < nChannels; ++ch)
      for (int i = 0; i < n; ++i) ppOut[ch][i] = static_cast<double>(iNext + i) + ch * 1e6;
    iNext += n;
    return n;
  }
};

}  // namespace

// The pieces come in order, each made once, by one call at a time, the last one short: with a helper
// thread, without one, and when the caller stops early.
TEST(DoneAhead, FramesAheadFillsEveryPieceOnceInOrder) {
  constexpr int kPiece = 1000, nChannels = 2;
  constexpr std::int64_t nFrames = 20 * kPiece + 37;
  std::vector<std::int64_t> wanted;
  for (std::int64_t i = 0; i < nFrames; i += kPiece) {
    wanted.push_back(i);
    wanted.push_back(std::min<std::int64_t>(kPiece, nFrames - i));
  }
  for (bool bThreads : {true, false})
    for (bool bFloat : {false, true}) {
      SCOPED_TRACE(testing::Message() << (bThreads ? "threads" : "no threads") << (bFloat ? ", floats" : ", ints"));
      Counting source(nChannels);
      {
        std::unique_ptr<NoNewThreads> pNone = bThreads ? nullptr : std::make_unique<NoNewThreads>();
        FramesAhead ahead(source, bFloat, nChannels, nFrames, kPiece);
        for (std::int64_t k = 0; k * kPiece < nFrames; ++k) {
          const std::int64_t iFirst = k * kPiece;
          if (bFloat) {
            const float* p = ahead.Floats(k);
            ASSERT_EQ(p[0], static_cast<float>(iFirst * nChannels));
            ASSERT_EQ(p[3], static_cast<float>(iFirst * nChannels + 3));
          } else {
            const std::int32_t* p = ahead.Ints(k);
            ASSERT_EQ(p[0], iFirst * 10);
            ASSERT_EQ(p[3], (iFirst + 1) * 10 + 1);
          }
        }
      }
      EXPECT_EQ(source.calls, wanted);
      EXPECT_FALSE(source.bOverlapped);
    }
  Counting early(nChannels);
  {
    FramesAhead ahead(early, false, nChannels, nFrames, kPiece);
    ahead.Ints(0);
    ahead.Ints(1);
  }  // the helper stops at once
  ASSERT_GE(early.calls.size(), 4u);
  EXPECT_TRUE(std::equal(early.calls.begin(), early.calls.end(), wanted.begin()));
}

// Taken in any lengths, the blocks give the maker's frames in order, and the maker is not asked again
// after it told the end: with a helper thread, without one, and when the caller stops early.
TEST(DoneAhead, BlocksAheadGivesTheFramesInOrder) {
  constexpr int nChannels = 3, kBlock = 4096;
  constexpr std::int64_t nTotal = 100003;
  for (bool bThreads : {true, false}) {
    SCOPED_TRACE(bThreads ? "threads" : "no threads");
    Ramp ramp{nTotal};
    std::unique_ptr<NoNewThreads> pNone = bThreads ? nullptr : std::make_unique<NoNewThreads>();
    BlocksAhead ahead(nChannels, kBlock, 8, [&](double* const* pp, int nMax) { return ramp.Make(pp, nMax, nChannels); });
    std::vector<std::vector<double>> got(nChannels, std::vector<double>(kBlock));
    std::vector<double*> pointers;
    for (std::vector<double>& c : got) pointers.push_back(c.data());
    std::int64_t iAt = 0;
    for (int nAsk = 1;; nAsk = nAsk * 3 % 5000 + 1) {
      const int n = ahead.Next(pointers.data(), nAsk);
      ASSERT_LE(n, nAsk);
      if (n == 0) break;
      for (int ch = 0; ch < nChannels; ++ch)
        for (int i = 0; i < n; ++i) ASSERT_EQ(got[ch][i], static_cast<double>(iAt + i) + ch * 1e6);
      iAt += n;
    }
    EXPECT_EQ(iAt, nTotal);
    EXPECT_EQ(ahead.Next(pointers.data(), kBlock), 0);
    EXPECT_FALSE(ramp.bCalledAfterEnd);
  }
  Ramp ramp{nTotal};
  {
    BlocksAhead ahead(1, kBlock, 8, [&](double* const* pp, int nMax) { return ramp.Make(pp, nMax, 1); });
    double d[10];
    double* p = d;
    EXPECT_EQ(ahead.Next(&p, 10), std::min(10, 1 + 1237 % kBlock));
  }  // the helper stops at once
  EXPECT_LT(ramp.iNext, nTotal);
}

// A block reader gives the frames Read gives, in blocks of at most 16384, compressed or not, one channel
// or all, whether or not its helper thread starts, decoded in parts or not (an uncompressed file's parts
// also where the file ends before its header's count, in the middle of a part).
TEST(DoneAhead, BlockReaderGivesReadsFrames) {
  TempFolder folder;
  constexpr int nFrames = 300001;
  std::vector<std::vector<double>> stereo(2, std::vector<double>(nFrames));
  for (int i = 0; i < nFrames; ++i) {
    stereo[0][i] = (i * 13) % 60000 - 30000;
    stereo[1][i] = (i * 29) % 50000 - 25000;
  }
  struct Input {
    const char* pszName;
    int iFormat;
    std::int64_t nCut;  // bytes the file is cut to, 0 for none
  };
  const Input inputs[] = {{"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0},
                          {"in24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0},
                          {"cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 6 * 200000 + 1},
                          {"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0}};
  for (const Input& input : inputs) {
    const std::string sPath = folder / input.pszName;
    ASSERT_TRUE(sndtest::Write(sPath, input.iFormat, 44100, stereo));
    if (input.nCut > 0) std::filesystem::resize_file(sPath, static_cast<std::uintmax_t>(input.nCut));
    for (int iChannel : {SoundFileReader::kAllChannels, 1})
      for (bool bThreads : {true, false})
        for (int nParts : {1, 4}) {
        SCOPED_TRACE(testing::Message() << input.pszName << ", channel " << iChannel
                                        << (bThreads ? "" : ", no threads") << ", " << nParts << " parts");
        PlanarSound whole;
        SoundFileReader::ReadFailure failure;
        ASSERT_TRUE(SoundFileReader::Read(sPath.c_str(), iChannel, whole, nullptr, failure)) << failure.sText;
        const int nWhole = static_cast<int>(whole.channels[0].size());
        ASSERT_EQ(nWhole < nFrames, input.nCut > 0);
        std::unique_ptr<NoNewThreads> pNone = bThreads ? nullptr : std::make_unique<NoNewThreads>();
        SoundFileReader::BlockReader reader;
        ASSERT_TRUE(reader.Open(sPath.c_str(), iChannel, failure, nParts)) << failure.sText;
        std::vector<std::vector<double>> got(whole.channels.size(), std::vector<double>(nFrames + 20000));
        std::vector<double*> at;
        for (std::vector<double>& c : got) at.push_back(c.data());
        int nGot = 0;
        for (int n, nAsk = 700; (n = reader.Next(at.data(), nAsk)) > 0; nAsk = nAsk * 7 % 20000 + 1) {
          ASSERT_LE(n, std::min(nAsk, 16384));
          for (double*& p : at) p += n;
          nGot += n;
          ASSERT_EQ(reader.Info().nFrames, nGot);
        }
        EXPECT_TRUE(reader.Finished(failure)) << failure.sText;
        ASSERT_EQ(nGot, nWhole);
        for (std::size_t ch = 0; ch < got.size(); ++ch) {
          got[ch].resize(static_cast<std::size_t>(nWhole));
          EXPECT_TRUE(got[ch] == whole.channels[ch]) << "channel " << ch;
        }
      }
  }
}

namespace {

// The total of samples in a FLAC file's STREAMINFO (36 bits from byte 21's low half), set to n.
void SetFlacTotal(std::vector<std::uint8_t>& bytes, std::uint64_t n) {
  bytes[21] = static_cast<std::uint8_t>((bytes[21] & 0xF0) | ((n >> 32) & 0x0F));
  for (int k = 0; k < 4; ++k) bytes[22 + k] = static_cast<std::uint8_t>(n >> (24 - 8 * k));
}

}  // namespace

// FLAC read in parts side by side gives the frames of one decode from the start: whole, as one channel,
// without threads, and when the header counts fewer or more frames than the stream holds.
TEST(DoneAhead, FlacInPartsGivesTheFramesOfOneDecode) {
  TempFolder folder;
  constexpr int nFrames = 200003;
  std::vector<std::vector<double>> stereo(2, std::vector<double>(nFrames));
  for (int i = 0; i < nFrames; ++i) {
    stereo[0][i] = static_cast<double>((i * 7919LL) % 65536) - 32768;
    stereo[1][i] = static_cast<double>((i * 104729LL) % 50000) - 25000;
  }
  const std::string sPath = folder / "in.flac";
  ASSERT_TRUE(sndtest::Write(sPath, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, stereo));
  const std::vector<std::uint8_t> bytes = ReadBytes(sPath);
  ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "fLaC");
  for (const std::int64_t nHeader : {std::int64_t{nFrames}, std::int64_t{150000}, std::int64_t{250000}}) {
    std::vector<std::uint8_t> edited = bytes;
    SetFlacTotal(edited, static_cast<std::uint64_t>(nHeader));
    const std::string sEdited = folder / ("h" + std::to_string(nHeader) + ".flac");
    WriteBytes(sEdited, edited);
    for (int iChannel : {SoundFileReader::kAllChannels, 0})
      for (bool bThreads : {true, false}) {
        SCOPED_TRACE(testing::Message() << "header " << nHeader << ", channel " << iChannel
                                        << (bThreads ? "" : ", no threads"));
        SoundFileReader::ReadFailure failure;
        PlanarSound whole, parts;
        ASSERT_TRUE(SoundFileReader::Read(sEdited.c_str(), iChannel, whole, nullptr, failure,
                                          SoundFileReader::kMaxFrames, SoundFileReader::kMaxFrames))
            << failure.sText;
        std::unique_ptr<NoNewThreads> pNone = bThreads ? nullptr : std::make_unique<NoNewThreads>();
        ASSERT_TRUE(SoundFileReader::Read(sEdited.c_str(), iChannel, parts, nullptr, failure,
                                          SoundFileReader::kMaxFrames, 1000))
            << failure.sText;
        EXPECT_TRUE(parts.channels == whole.channels);
        if (nHeader == nFrames) {
          EXPECT_TRUE(whole.channels[0] == stereo[iChannel < 0 ? 0 : iChannel]);
        }
      }
  }
}
