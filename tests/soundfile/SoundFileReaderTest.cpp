#include "soundfile/SoundFileReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "tests/signal/WaveFileBuilder.h"
#include "tests/soundfile/AiffBytes.h"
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

void Text(const std::string& sFile, const std::string& sBytes) {
  WriteBytes(sFile, std::vector<std::uint8_t>(sBytes.begin(), sBytes.end()));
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
    SoundFileReader::ReadFailure failure;
    ASSERT_TRUE(SoundFileReader::Read(sPath.c_str(), SoundFileReader::kAllChannels, all, &info, failure))
        << failure.sText;
    EXPECT_EQ(info.sFormat, kind.pszFormat);
    EXPECT_EQ(info.sSubtype, kind.pszSubtype);
    EXPECT_EQ(info.nBits, kind.nBits);
    EXPECT_EQ(info.nChannels, nChannels);
    EXPECT_EQ(info.iRate, kind.iRate);
    EXPECT_EQ(all.iRate, kind.iRate);
    ASSERT_EQ(all.Channels(), nChannels);
    SoundFileInfo counted;
    ASSERT_TRUE(SoundFileReader::ReadInfo(sPath.c_str(), counted, failure));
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
      ASSERT_TRUE(SoundFileReader::Read(sPath.c_str(), ch, one, nullptr, failure)) << failure.sText;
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
  SoundFileReader::ReadFailure failure;
  ASSERT_TRUE(SoundFileReader::Read(sPath.c_str(), 0, read, nullptr, failure));
  ASSERT_EQ(read.Frames(), 20000);
  EXPECT_LT(RmsError(read.channels[0], sine[0], 2000), 0.02 * 16000);
}

// A file that ends early loads the frames present; files that cannot be read say why, and whether
// libsndfile knew no such format.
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
  SoundFileReader::ReadFailure failure;
  ASSERT_TRUE(SoundFileReader::Read(sShort.c_str(), 0, read, nullptr, failure)) << failure.sText;
  ASSERT_EQ(read.Frames(), 599);
  EXPECT_TRUE(std::equal(read.channels[0].begin(), read.channels[0].end(), values[0].begin()));

  using Kind = SoundFileReader::ReadFailure::Kind;
  WriteBytes(folder / "junk.wav", std::vector<std::uint8_t>(500, 0x5A));
  // A data chunk that claims 2000 bytes and holds none, and one that is empty.
  Text(folder / "claimed.wav", wavetest::Riff(wavetest::Chunk("fmt ", wavetest::FormatFields(1, 2, 44100, 24)) +
                                             "data" + wavetest::Le32(2000)));
  Text(folder / "empty.wav", wavetest::Wave(1, 2, 44100, 24, ""));
  struct Case {
    std::string sPath;
    int iChannel;
    Kind eKind;
    std::string sReason;
  };
  const Case cases[] = {
      {folder / "missing.flac", 0, Kind::Other, "No such file or directory"},
      {folder / "junk.wav", 0, Kind::UnrecognisedFormat, "Format not recognised."},
      {sShort, 1, Kind::Other, "it has 1 channel, no channel 2"},
      {folder.Path().string(), 0, Kind::Other, "not a regular file"},
      {"/dev/null", 0, Kind::Other, "not a regular file"},
      {folder / "claimed.wav", 0, Kind::Other, "no sound data"},
      {folder / "empty.wav", SoundFileReader::kAllChannels, Kind::Other, "no sound data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sPath);
    failure = {};
    EXPECT_FALSE(SoundFileReader::Read(c.sPath.c_str(), c.iChannel, read, nullptr, failure));
    EXPECT_EQ(failure.sText, c.sReason);
    EXPECT_EQ(failure.eKind, c.eKind);
    if (c.iChannel == 0) {  // the description fails alike
      SoundFileInfo info;
      SoundFileReader::ReadFailure described;
      EXPECT_FALSE(SoundFileReader::ReadInfo(c.sPath.c_str(), info, described));
      EXPECT_EQ(described.sText, c.sReason);
      EXPECT_EQ(described.eKind, c.eKind);
    }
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
  SoundFileReader::ReadFailure failure;
  ASSERT_TRUE(SoundFileReader::Read(sPath.c_str(), SoundFileReader::kAllChannels, read, nullptr, failure));
  EXPECT_TRUE(read.channels == values);
  ASSERT_TRUE(SoundFileReader::Read(sPath.c_str(), 1, read, nullptr, failure));
  EXPECT_TRUE(read.channels[0] == values[1]);

  std::vector<std::uint8_t> bytes = ReadBytes(sPath);
  const std::size_t nKeep = 1200000;  // in the fourth part of the header's count
  bytes.resize(44 + nKeep * 6 + 4);
  const std::string sShort = folder / "short.wav";
  WriteBytes(sShort, bytes);
  SoundFileInfo info;
  ASSERT_TRUE(SoundFileReader::Read(sShort.c_str(), SoundFileReader::kAllChannels, read, &info, failure));
  ASSERT_EQ(read.Frames(), static_cast<int>(nKeep));
  EXPECT_EQ(info.nFrames, static_cast<std::int64_t>(nKeep));
  for (int ch = 0; ch < 2; ++ch)
    EXPECT_TRUE(std::equal(read.channels[ch].begin(), read.channels[ch].end(), values[ch].begin())) << ch;
}

// A rate is a whole number of samples per second from 1 to 1000000. libsndfile turns an AIFF's
// rate below 1 into 1 and one far too large (NaN and infinity too) into 67108864: the header's own
// value decides.
TEST(SoundFileReader, RatesOutsideTheRangeAreRefused) {
  TempFolder folder;
  struct Case {
    const char* pszName;
    double dRate;
    bool bTaken;
  };
  const Case cases[] = {
      {"44100", 44100, true},       {"1", 1, true},          {"1000000", 1e6, true}, {"0", 0, false},
      {"0.5", 0.5, false},          {"-44100", -44100, false}, {"NaN", std::nan(""), false},
      {"inf", INFINITY, false},     {"1e300", 1e300, false},  {"2e9", 2e9, false},   {"1000001", 1000001, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    const std::string sPath = folder / (std::string(c.pszName) + ".aiff");
    Text(sPath, aifftest::Aiff(aifftest::Extended(c.dRate)));
    PlanarSound read;
    SoundFileInfo info;
    SoundFileReader::ReadFailure failure;
    EXPECT_EQ(SoundFileReader::Read(sPath.c_str(), 0, read, &info, failure), c.bTaken) << failure.sText;
    if (c.bTaken) {
      EXPECT_EQ(info.iRate, static_cast<int>(c.dRate));
      EXPECT_EQ(read.Frames(), 4000);
    } else {
      EXPECT_EQ(failure.sText, "its rate is not 1 to 1000000 samples per second");
      EXPECT_FALSE(SoundFileReader::ReadInfo(sPath.c_str(), info, failure));
    }
  }
  // Other containers hold the rate as an integer: the same range.
  std::vector<std::vector<double>> values(1, std::vector<double>(100, 5.0));
  ASSERT_TRUE(sndtest::Write(folder / "fast.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2000000, values));
  PlanarSound read;
  SoundFileReader::ReadFailure failure;
  EXPECT_FALSE(SoundFileReader::Read((folder / "fast.wav").c_str(), 0, read, nullptr, failure));
  EXPECT_EQ(failure.sText, "its rate is not 1 to 1000000 samples per second");
}

// Asked to, the reader splits short files into parts too (the fuzzer reaches that path so): the samples
// are those of one reader in order, and a file cut short ends where its data ends.
TEST(SoundFileReader, ShortFilesReadInPartsWhenAsked) {
  TempFolder folder;
  std::vector<std::vector<double>> values(3, std::vector<double>(5001));
  for (int i = 0; i < 5001; ++i)
    for (int ch = 0; ch < 3; ++ch) values[ch][i] = ((i + 1) * (ch + 7) * 613) % 65536 - 32768 + ch / 256.0;
  const std::string sPath = folder / "short.wav";
  ASSERT_TRUE(sndtest::Write(sPath, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, values));
  std::vector<std::uint8_t> bytes = ReadBytes(sPath);
  bytes.resize(bytes.size() - 9 * 1000 - 4);  // 1001 frames missing, and 4 bytes of the one before
  const std::string sCut = folder / "cut.wav";
  WriteBytes(sCut, bytes);
  for (const std::int64_t nPartsFrom : {std::int64_t{1}, std::int64_t{4999}}) {
    SCOPED_TRACE(nPartsFrom);
    PlanarSound read;
    SoundFileInfo info;
    SoundFileReader::ReadFailure failure;
    ASSERT_TRUE(SoundFileReader::Read(sPath.c_str(), SoundFileReader::kAllChannels, read, &info, failure,
                                      SoundFileReader::kMaxFrames, nPartsFrom));
    EXPECT_TRUE(read.channels == values);
    ASSERT_TRUE(SoundFileReader::Read(sPath.c_str(), 2, read, nullptr, failure, SoundFileReader::kMaxFrames,
                                      nPartsFrom));
    EXPECT_TRUE(read.channels[0] == values[2]);
    ASSERT_TRUE(SoundFileReader::Read(sCut.c_str(), SoundFileReader::kAllChannels, read, &info, failure,
                                      SoundFileReader::kMaxFrames, nPartsFrom));
    ASSERT_EQ(read.Frames(), 4000);
    EXPECT_EQ(info.nFrames, 4000);
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_TRUE(std::equal(read.channels[ch].begin(), read.channels[ch].end(), values[ch].begin())) << ch;
  }
}
