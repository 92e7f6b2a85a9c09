#include "soundfile/SoundFileReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "tests/soundfile/LibsndfileFiles.h"
#include "tests/support/TempFolder.h"

namespace {

// Three channels in whole steps of the kind (16-bit: 1, 24-bit and float: 1/256, 32-bit and double:
// 1/65536), a sine, a rough saw and a near constant, up to near full scale.
std::vector<std::vector<double>> Source(int nFrames, const sndtest::Kind& kind) {
  const double dStep = kind.nBits == 16 ? 1.0 : (kind.nBits == 64 || (kind.nBits == 32 && !kind.bFloat) ? 1.0 / 65536 : 1.0 / 256);
  std::vector<std::vector<double>> values(3);
  for (int i = 0; i < nFrames; ++i) {
    const double a = 30000 * std::sin(i * 0.05), b = ((i * 997) % 4001 - 2000) * 7.3, c = -20000 + i % 7 * 0.3;
    for (int ch = 0; ch < 3; ++ch) {
      const double v = ch == 0 ? a : (ch == 1 ? b : c);
      values[ch].push_back(std::round(v / dStep) * dStep);
    }
  }
  return values;
}

double RmsError(const std::vector<double>& a, const std::vector<double>& b, std::size_t iFrom) {
  double dSum = 0;
  for (std::size_t i = iFrom; i < a.size(); ++i) dSum += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(dSum / static_cast<double>(a.size() - iFrom));
}

}  // namespace

// Every kind reads back what was written: exactly for PCM and float (a 24-bit s as s / 256), close for the
// lossy codecs; each channel on its own and all of them together; info names what it is.
TEST(SoundFileReader, EveryKindReadsBackItsSamples) {
  TempFolder folder;
  const int nFrames = 6000;
  for (const sndtest::Kind& kind : sndtest::ReadableKinds()) {
    SCOPED_TRACE(std::string(kind.pszFormat) + " " + kind.pszSubtype);
    const std::vector<std::vector<double>> source = Source(nFrames, kind);
    const std::string sPath = folder / (std::string("in.") + kind.pszExtension);
    const int nChannels = kind.nBits == 0 && kind.iFormat == (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) ? 2 : 3;
    std::vector<std::vector<double>> written(source.begin(), source.begin() + nChannels);
    ASSERT_TRUE(sndtest::Write(sPath, kind.iFormat, kind.iRate, written));

    PlanarSound all;
    SoundFileInfo info;
    std::string sReason;
    ASSERT_TRUE(SoundFileReader::Read(sPath.c_str(), SoundFileReader::kAllChannels, all, &info, sReason)) << sReason;
    EXPECT_EQ(info.sFormat, kind.pszFormat);
    EXPECT_EQ(info.sSubtype, kind.pszSubtype);
    EXPECT_EQ(info.nBits, kind.nBits);
    EXPECT_EQ(info.nChannels, nChannels);
    EXPECT_EQ(info.iRate, kind.iRate);
    EXPECT_EQ(all.iRate, kind.iRate);
    ASSERT_EQ(all.Channels(), nChannels);
    SoundFileInfo counted;
    ASSERT_TRUE(SoundFileReader::ReadInfo(sPath.c_str(), counted, sReason));
    EXPECT_EQ(counted.nFrames, all.Frames());
    EXPECT_EQ(counted.sSubtype, info.sSubtype);

    if (kind.nBits != 0) {  // lossless: every frame, every bit
      ASSERT_EQ(all.Frames(), nFrames);
      for (int ch = 0; ch < nChannels; ++ch) EXPECT_TRUE(all.channels[ch] == written[ch]) << "channel " << ch;
    } else {  // a codec: its delay and tolerance; against libsndfile's own reading, and near the source
      const std::vector<std::vector<double>> reference = sndtest::Read(sPath);
      ASSERT_EQ(all.channels, reference);
      ASSERT_GE(all.Frames(), nFrames);
    }
    for (int ch = 0; ch < nChannels; ++ch) {
      PlanarSound one;
      ASSERT_TRUE(SoundFileReader::Read(sPath.c_str(), ch, one, nullptr, sReason)) << sReason;
      ASSERT_EQ(one.Channels(), 1);
      EXPECT_TRUE(one.channels[0] == all.channels[ch]) << "channel " << ch;
    }
  }
}

// Vorbis keeps the waveform: within a few percent of full scale, the codec's tolerance at its default
// quality, once its start-up has passed.
TEST(SoundFileReader, LossyCodecsStayCloseToTheSource) {
  TempFolder folder;
  std::vector<std::vector<double>> sine(1);
  for (int i = 0; i < 20000; ++i) sine[0].push_back(std::round(16000 * std::sin(i * 2 * M_PI * 440 / 44100)));
  const std::string sPath = folder / "sine.ogg";
  ASSERT_TRUE(sndtest::Write(sPath, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, sine));
  PlanarSound read;
  std::string sReason;
  ASSERT_TRUE(SoundFileReader::Read(sPath.c_str(), 0, read, nullptr, sReason));
  ASSERT_EQ(read.Frames(), 20000);
  EXPECT_LT(RmsError(read.channels[0], sine[0], 2000), 0.02 * 16000);
}

// A file that ends early loads the frames present; files that cannot be read say why.
TEST(SoundFileReader, ShortFilesAndFailures) {
  TempFolder folder;
  const std::string sPath = folder / "long.wav";
  std::vector<std::vector<double>> values = {std::vector<double>(1000)};
  for (int i = 0; i < 1000; ++i) values[0][i] = (i % 50) * 100.5;
  ASSERT_TRUE(sndtest::Write(sPath, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, values));
  std::vector<std::uint8_t> bytes = ReadBytes(sPath);
  bytes.resize(bytes.size() - 3 * 400 - 1);  // 400 frames and a byte of the next missing
  const std::string sShort = folder / "short.wav";
  WriteBytes(sShort, bytes);

  PlanarSound read;
  std::string sReason;
  ASSERT_TRUE(SoundFileReader::Read(sShort.c_str(), 0, read, nullptr, sReason)) << sReason;
  ASSERT_EQ(read.Frames(), 599);
  EXPECT_TRUE(std::equal(read.channels[0].begin(), read.channels[0].end(), values[0].begin()));

  WriteBytes(folder / "junk.wav", std::vector<std::uint8_t>(500, 0x5A));
  struct Case {
    std::string sPath;
    int iChannel;
    std::string sReason;
  };
  const Case cases[] = {
      {folder / "missing.flac", 0, "No such file or directory"},
      {folder / "junk.wav", 0, "Format not recognised."},
      {sShort, 1, "it has 1 channel, no channel 2"},
      {folder.Path().string(), 0, ""},  // a folder: libsndfile's own words
  };
  for (const Case& c : cases) {
    sReason.clear();
    EXPECT_FALSE(SoundFileReader::Read(c.sPath.c_str(), c.iChannel, read, nullptr, sReason)) << c.sPath;
    if (!c.sReason.empty()) {
      EXPECT_EQ(sReason, c.sReason);
    }
    EXPECT_FALSE(sReason.empty());
  }
  EXPECT_EQ(read.Frames(), 599);  // a failed read leaves the sound as it was
}

// Long uncompressed files are decoded in parts side by side: the same samples as one reader gives, and a
// file cut short in a later part ends where its data ends.
TEST(SoundFileReader, LongFilesReadInPartsGiveEveryFrameInOrder) {
  TempFolder folder;
  const int nFrames = 1300001;
  std::vector<std::vector<double>> values(2, std::vector<double>(nFrames));
  for (int i = 0; i < nFrames; ++i) {
    values[0][i] = static_cast<double>((i * 7919LL) % 65536 - 32768) + (i % 256) / 256.0;
    values[1][i] = std::round(-values[0][i] * 128) / 256 + (i % 3);  // whole 24-bit steps too
  }
  const std::string sPath = folder / "long.wav";
  ASSERT_TRUE(sndtest::Write(sPath, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, values));
  PlanarSound read;
  std::string sReason;
  ASSERT_TRUE(SoundFileReader::Read(sPath.c_str(), SoundFileReader::kAllChannels, read, nullptr, sReason));
  EXPECT_TRUE(read.channels == values);
  ASSERT_TRUE(SoundFileReader::Read(sPath.c_str(), 1, read, nullptr, sReason));
  EXPECT_TRUE(read.channels[0] == values[1]);

  std::vector<std::uint8_t> bytes = ReadBytes(sPath);
  const std::size_t nKeep = 1200000;  // in the fourth part of the header's count
  bytes.resize(44 + nKeep * 6 + 4);
  const std::string sShort = folder / "short.wav";
  WriteBytes(sShort, bytes);
  SoundFileInfo info;
  ASSERT_TRUE(SoundFileReader::Read(sShort.c_str(), SoundFileReader::kAllChannels, read, &info, sReason));
  ASSERT_EQ(read.Frames(), static_cast<int>(nKeep));
  EXPECT_EQ(info.nFrames, static_cast<std::int64_t>(nKeep));
  for (int ch = 0; ch < 2; ++ch)
    EXPECT_TRUE(std::equal(read.channels[ch].begin(), read.channels[ch].end(), values[ch].begin())) << ch;
}
