#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRun.h"
#include "tests/signal/WaveFileBuilder.h"
#include "tests/soundfile/LibsndfileFiles.h"

using namespace clitest;

namespace {

// FNV-1a, 64 bits: a short fingerprint of a whole file.
std::uint64_t Fingerprint(const std::string& sBytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : sBytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string Interleaved16(int nFrames, int nChannels) {
  std::string s;
  for (int i = 0; i < nFrames; ++i)
    for (int c = 0; c < nChannels; ++c)
      s += wavetest::Le16(static_cast<unsigned>(((i * (37 + 14 * c)) % 3001 - 1500) * (c + 3) +
                                                (i % (41 + c) < 20 ? 6000 : -6000)) &
                          0xFFFF);
  return s;
}

std::string Unsigned8(int nFrames, int nChannels) {
  std::string s;
  for (int i = 0; i < nFrames; ++i)
    for (int c = 0; c < nChannels; ++c) s += static_cast<char>((i * (7 + c) + (i / 50) * 90) % 256);
  return s;
}

// One run: its words with OUT.* made paths in folder, standard input from folder's pszStdin when given;
// it succeeds and its output (the OUT file, or standard output) has the fingerprint uExpected.
CliResult ExpectPinned(const TempFolder& folder, std::vector<std::string> words, const char* pszStdin,
                       std::uint64_t uExpected) {
  std::string sTrace;
  for (const std::string& s : words) sTrace += s + " ";
  SCOPED_TRACE(sTrace);
  std::string sOut;
  for (std::string& s : words)
    if (s.rfind("OUT.", 0) == 0) s = sOut = folder / s;
  const CliResult r = RunCli(words, pszStdin ? folder / pszStdin : std::string());
  EXPECT_EQ(r.iStatus, 0) << r.sErr;
  if (r.iStatus == 0) {
    EXPECT_EQ(Fingerprint(sOut.empty() ? r.sOut : Text(sOut)), uExpected);
  }
  return r;
}

}  // namespace

// The bytes the program wrote for files the WAV reader takes, before any other format or depth existed.
// Every later way of reading and writing must leave them exactly as they are.
TEST(CliPinnedBytes, WaveReaderFilesGiveTheBytesTheyAlwaysGave) {
  TempFolder folder;
  const std::string sMono = WriteSource(folder, "mono.wav", 12000);
  const std::string sStereo = folder / "stereo.wav";
  const std::string sEight = folder / "eight.wav";
  const std::string sEightQuad = folder / "eight4.wav";
  const auto write = [](const std::string& sPath, const std::string& sBytes) {
    WriteBytes(sPath, std::vector<std::uint8_t>(sBytes.begin(), sBytes.end()));
  };
  write(sStereo, wavetest::Wave(1, 2, 22050, 16, Interleaved16(9000, 2)));
  write(sEight, wavetest::Wave(1, 1, 8000, 8, Unsigned8(7000, 1)));
  write(sEightQuad, wavetest::Wave(1, 4, 11025, 8, Unsigned8(6000, 4)));

  struct Case {
    std::vector<std::string> words;  // "OUT" is the output file
    std::uint64_t uExpected;
  };
  const std::vector<std::string> rhythm = {"--period", "0.05", "--seed", "5", "--max-delay", "3"};
  const auto with = [&](std::vector<std::string> words, const std::vector<std::string>& more) {
    words.insert(words.end(), rhythm.begin(), rhythm.end());
    words.insert(words.end(), more.begin(), more.end());
    return words;
  };
  const Case cases[] = {
      {with({"rhythm", sMono, "-o", "OUT"}, {"--kind", "0"}), 2125231196538003338ull},
      {with({"rhythm", sMono, "-o", "OUT"}, {"--kind", "1"}), 4624162191390706061ull},
      {with({"rhythm", sMono, "-o", "OUT"}, {"--kind", "2"}), 715436223510999880ull},
      {with({"rhythm", sMono, "-o", "OUT"}, {"--kind", "3"}), 6870714720362194586ull},
      {with({"rhythm", sMono, "-o", "OUT"}, {"--kind", "4"}), 16317191506680893179ull},
      {with({"rhythm", sMono, "-o", "OUT"}, {"--kind", "5", "--passes", "3"}), 8258617555430605784ull},
      {with({"rhythm", sMono, "-o", "OUT"}, {"--kind", "2", "--test-envelope", "--threads", "1"}),
       8726676308163728378ull},
      {with({"rhythm", sStereo, "-o", "OUT"}, {"--kind", "2", "--channel", "left"}), 5875195821599532509ull},
      {with({"rhythm", sStereo, "-o", "OUT"}, {"--kind", "3", "--channel", "right"}), 4884356535529532043ull},
      {with({"rhythm", sEight, "-o", "OUT"}, {"--kind", "4"}), 17494081736560585288ull},
      {with({"rhythm", sEightQuad, "-o", "OUT"}, {"--kind", "0", "--channel", "left"}), 680642132252898765ull},
      {{"create", "-o", "OUT", "--duration", "0.1", "--band", "0"}, 11103340655922829923ull},
      {{"create", "-o", "OUT", "--duration", "0.2", "--freq", "700", "--seed", "3"}, 6692512498213976332ull},
      {{"create", "-o", "OUT", "--duration", "0.2", "--freq", "0", "--seed", "4"}, 7238792887935345160ull},
  };
  for (const Case& c : cases) {
    std::string sTrace;
    for (const std::string& s : c.words) sTrace += s + " ";
    SCOPED_TRACE(sTrace);
    for (const char* pszOut : {"file", "-"}) {
      std::vector<std::string> words = c.words;
      const std::string sOut = pszOut == std::string("-") ? "-" : folder / "out.wav";
      for (std::string& s : words)
        if (s == "OUT") s = sOut;
      const CliResult r = RunCli(words);
      ASSERT_EQ(r.iStatus, 0) << r.sErr;
      EXPECT_EQ(Fingerprint(sOut == "-" ? r.sOut : Text(sOut)), c.uExpected) << pszOut;
    }
  }

  // info's keys as they always were (seconds now with at most 6 decimals), then the format's.
  EXPECT_EQ(RunCli({"info", sStereo}).sOut,
            "samples=9000\nrate=22050\nseconds=0.408163\nchannels=2\nbits=16\nformat=wav\nsubtype=pcm16\n");
  EXPECT_EQ(RunCli({"info", sEightQuad}).sOut,
            "samples=6000\nrate=11025\nseconds=0.544218\nchannels=4\nbits=8\nformat=wav\nsubtype=pcm8\n");
}

// The presets the program wrote before a run's settings became one record, for runs that touch every key:
// the new code writes the same bytes, beside the keys that came later (the timing, the tempo, the depth).
std::string WithoutLaterKeys(const std::string& sPreset) {
  std::istringstream lines(sPreset);
  std::string sKept;
  for (std::string sLine; std::getline(lines, sLine);) {
    bool bLater = false;
    for (const char* pszKey : {"\"timing\"", "\"bpm\"", "\"note\"", "\"depth\""})
      if (sLine.rfind(std::string("  ") + pszKey + ":", 0) == 0) bLater = true;
    if (!bLater) sKept += sLine + "\n";
  }
  return sKept;
}

TEST(CliPinnedBytes, PresetsGiveTheBytesTheyAlwaysGave) {
  TempFolder folder;
  const std::string sMono = WriteSource(folder, "mono.wav", 6000);
  const std::string sStereo = folder / "stereo.wav";
  WriteBytes(sStereo, [] {
    const std::string s = wavetest::Wave(1, 2, 22050, 16, Interleaved16(5000, 2));
    return std::vector<std::uint8_t>(s.begin(), s.end());
  }());
  Block ten(10);
  for (int i = 0; i < 10; ++i) ten[i] = (i * 7) % 10 - 3.5;
  ASSERT_TRUE(ten.Save((folder / "ten.env").c_str()));
  const std::string sFirst = folder / "first.json";
  struct Case {
    std::vector<std::string> words;
    std::uint64_t uExpected;
  };
  const Case cases[] = {
      {{"rhythm", sMono, "-o", folder / "a.wav", "--seed", "7"}, 3369801572707720532ull},
      {{"rhythm", sMono, "-o", folder / "b.flac", "--period", "0.013", "--max-delay", "2.5", "--time-dev", "33",
        "--magn-dev", "7", "--kind", "frequency", "--mod-freq", "250", "--mod-band", "60", "--passes", "2",
        "--seed", "99", "--shape", "saw-up", "--bits", "24", "--normalize", "off", "--dither", "--threads", "2"},
       11562564942103915722ull},
      {{"rhythm", sStereo, "-o", folder / "c.ogg", "--bpm", "120", "--note", "1/8t", "--envelope",
        folder / "ten.env", "--channel", "each", "--seed", "4294967295", "--kind", "Distortion"},
       6230881244511291912ull},
      {{"rhythm", sStereo, "-o", folder / "d.wav", "--channel", "2", "--test-envelope", "--seed", "0", "--bits",
        "float", "--period", "1e-2", "--magn-dev", "0.1"},
       16594864232629122967ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[3]);
    std::vector<std::string> words = c.words;
    words.insert(words.end(), {"--write-preset", sFirst});
    const CliResult r = RunCli(words);
    ASSERT_EQ(r.iStatus, 0) << r.sErr;
    const std::string sPreset = Text(sFirst);
    EXPECT_EQ(Fingerprint(WithoutLaterKeys(sPreset)), c.uExpected);
    // Read back beside an option that changes nothing, the preset is written again as it was.
    const CliResult again = RunCli({"rhythm", c.words[1], "-o", c.words[3], "--preset", sFirst, "--threads", "3",
                                    "--write-preset", folder / "again.json"});
    ASSERT_EQ(again.iStatus, 0) << again.sErr;
    EXPECT_TRUE(Text(folder / "again.json") == sPreset);
  }
}

// The bytes of full-resolution runs, pinned before the command line streamed its sound: every kind, both
// channel modes, formats and depths, normalisation off, dither, passes, thread counts, and standard input
// and output. Any later way of reading, passing and writing must give them exactly. (Pinned again once the
// output began to follow the input's depth and to carry its channel map and tags; the stream's rework of
// the pass gave the very bytes of the build before it.)
TEST(CliPinnedBytes, FullResolutionRunsGiveTheBytesTheyGave) {
  TempFolder folder;
  const int n = 30000;
  std::vector<std::vector<double>> stereo(2, std::vector<double>(n)), mono(1, std::vector<double>(n));
  for (int i = 0; i < n; ++i) {
    stereo[0][i] = 0.6 * std::sin(i * 0.0213) + 0.1 * std::sin(i * 0.31);
    stereo[1][i] = 0.4 * std::sin(i * 0.0071 + 1) + 0.05 * ((i * 7919) % 201 - 100) / 100.0;
    mono[0][i] = 0.7 * std::sin(i * 0.0173) * std::cos(i * 0.0009);
  }
  const std::string sFlac = folder / "stereo.flac", sFloat = folder / "mono.wav";
  ASSERT_TRUE(sndtest::Write(sFlac, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 44100, stereo));
  ASSERT_TRUE(sndtest::Write(sFloat, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 22050, mono));
  const std::string sWindow = WriteSource(folder, "window.wav", 20000);

  struct Case {
    std::vector<std::string> words;  // "OUT.ext" is the output file, "-" standard output
    const char* pszStdin;            // a file for standard input, or null
    std::uint64_t uExpected;
  };
  const std::vector<std::string> rhythm = {"--period", "0.03", "--seed", "11", "--max-delay", "4", "--time-dev",
                                           "30", "--magn-dev", "20"};
  const auto with = [&](std::vector<std::string> words) {
    words.insert(words.begin() + 1, rhythm.begin(), rhythm.end());
    return words;
  };
  const Case cases[] = {
      {with({"rhythm", sFlac, "-o", "OUT.flac", "--kind", "0"}), nullptr, 4311616198915136436ull},
      {with({"rhythm", sFlac, "-o", "OUT.flac", "--kind", "1", "--bits", "24"}), nullptr, 7187981097432307261ull},
      {with({"rhythm", sFlac, "-o", "OUT.wav", "--kind", "2", "--bits", "32"}), nullptr, 5332123133887381844ull},
      {with({"rhythm", sFlac, "-o", "OUT.caf", "--kind", "3", "--bits", "float"}), nullptr, 15008606456448074771ull},
      {with({"rhythm", sFlac, "-o", "OUT.aiff", "--kind", "4", "--threads", "1"}), nullptr, 11799215090849064555ull},
      {with({"rhythm", sFlac, "-o", "OUT.wav", "--kind", "5", "--threads", "3"}), nullptr, 130061895842991731ull},
      {with({"rhythm", sFlac, "-o", "OUT.wav", "--kind", "2", "--channel", "each", "--bits", "24"}),
       nullptr, 4717499616531925078ull},
      {with({"rhythm", sFlac, "-o", "OUT.flac", "--kind", "5", "--channel", "each", "--passes", "2"}),
       nullptr, 14910899649743324649ull},
      {with({"rhythm", sFlac, "-o", "OUT.wav", "--kind", "1", "--channel", "right", "--normalize", "off"}), nullptr,
       9305259954765434337ull},
      {with({"rhythm", sFlac, "-o", "OUT.wav", "--kind", "3", "--dither"}), nullptr, 971725662780128047ull},
      {with({"rhythm", sFlac, "-o", "OUT.au", "--kind", "2", "--bits", "24", "--dither", "--normalize", "off"}),
       nullptr, 16203859361431540270ull},
      {with({"rhythm", sFloat, "-o", "OUT.caf", "--kind", "4", "--passes", "3", "--bits", "float"}),
       nullptr, 6476516307413297111ull},
      {with({"rhythm", sFloat, "-o", "OUT.flac", "--kind", "1", "--normalize", "off"}),
       nullptr, 10126784072605900067ull},
      {with({"rhythm", sWindow, "-o", "OUT.flac", "--kind", "2", "--bits", "24"}), nullptr, 3214688788259368488ull},
      {with({"rhythm", sWindow, "-o", "OUT.wav", "--kind", "0", "--passes", "3", "--normalize", "off"}),
       nullptr, 5491282824056225804ull},
      {with({"rhythm", sWindow, "-o", "OUT.wav", "--kind", "5", "--passes", "2", "--dither"}),
       nullptr, 294887752716001279ull},
      {with({"rhythm", "-", "-o", "OUT.wav", "--kind", "2", "--channel", "each"}),
       "stereo.flac", 4717499616531925078ull},
      {with({"rhythm", "-", "-o", "-", "--kind", "1", "--format", "flac"}), "stereo.flac", 7187981097432307261ull},
      {with({"rhythm", sFlac, "-o", "-", "--kind", "3", "--bits", "24"}), nullptr, 1334003690105670284ull},
      {with({"rhythm", "-", "-o", "-", "--kind", "4"}), "window.wav", 6048984543770222726ull},
  };
  for (const Case& c : cases) ExpectPinned(folder, c.words, c.pszStdin, c.uExpected);
}

// The WAV reader's files over more than one of the command line's blocks (a quarter of a million frames
// and more), pinned before the route that holds no sound took them: every kind, passes on the 16-bit
// signal and at full resolution, another output, a kept channel of 8-bit stereo, standard input and
// output, a different rate, and a sound whose passes are all silent (left as it was, and said).
TEST(CliPinnedBytes, LongWaveReaderRunsGiveTheBytesTheyGave) {
  TempFolder folder;
  const std::string sLong = folder / "long.wav", sEight = folder / "eight.wav", sFlat = folder / "flat.wav";
  const auto write = [](const std::string& sPath, const std::string& sBytes) {
    WriteBytes(sPath, std::vector<std::uint8_t>(sBytes.begin(), sBytes.end()));
  };
  write(sLong, wavetest::Wave(1, 1, 44100, 16, Interleaved16(300007, 1)));
  write(sEight, wavetest::Wave(1, 2, 48000, 8, Unsigned8(270001, 2)));
  std::string sConstant;
  for (int i = 0; i < 20000; ++i) sConstant += wavetest::Le16(1000);
  write(sFlat, wavetest::Wave(1, 1, 22050, 16, sConstant));

  struct Case {
    std::vector<std::string> words;  // "OUT.ext" is the output file, "-" standard output
    const char* pszStdin;            // a file for standard input, or null
    std::uint64_t uExpected;
    const char* pszErr;              // standard error, when it is part of the result
  };
  const std::vector<std::string> rhythm = {"--period", "0.21", "--seed", "17", "--max-delay", "6"};
  const auto with = [&](std::vector<std::string> words) {
    words.insert(words.begin() + 1, rhythm.begin(), rhythm.end());
    return words;
  };
  const char* pszSilent = "Pass 1: the result is all zeros; the sound is left as it was.\n"
                          "Pass 2: the result is all zeros; the sound is left as it was.\n";
  const Case cases[] = {
      {with({"rhythm", sLong, "-o", "OUT.wav", "--kind", "0"}), nullptr, 15573492329129620780ull, nullptr},
      {with({"rhythm", sLong, "-o", "OUT.wav", "--kind", "1", "--threads", "1"}), nullptr,
       2901635070075235203ull, nullptr},
      {with({"rhythm", sLong, "-o", "OUT.wav", "--kind", "2"}), nullptr, 17346057405037908848ull, nullptr},
      {with({"rhythm", sLong, "-o", "OUT.wav", "--kind", "3", "--passes", "3", "--threads", "3"}), nullptr,
       15657774464072106044ull, nullptr},
      {with({"rhythm", sLong, "-o", "OUT.wav", "--kind", "4", "--time-dev", "40"}), nullptr,
       3063848440847908599ull, nullptr},
      {with({"rhythm", sLong, "-o", "OUT.wav", "--kind", "5", "--passes", "2"}), nullptr,
       17030394628709921609ull, nullptr},
      {with({"rhythm", sLong, "-o", "OUT.flac", "--kind", "2", "--passes", "2", "--bits", "24"}), nullptr,
       18145151879459062113ull, nullptr},
      {with({"rhythm", sLong, "-o", "OUT.wav", "--kind", "3", "--passes", "2", "--normalize", "off"}), nullptr,
       8083799013608827650ull, nullptr},
      {with({"rhythm", sLong, "-o", "OUT.aiff", "--kind", "1", "--dither", "--bits", "float"}), nullptr,
       12248711602796632143ull, nullptr},
      {with({"rhythm", sLong, "-o", "OUT.wav", "--kind", "2", "--rate", "48000"}), nullptr,
       17216545306104347480ull, nullptr},
      {with({"rhythm", sLong, "-o", "OUT.flac", "--kind", "5", "--passes", "2", "--rate", "22050"}), nullptr,
       16331293199453080326ull, nullptr},
      {with({"rhythm", sEight, "-o", "OUT.wav", "--kind", "4", "--channel", "right", "--passes", "2"}), nullptr,
       3798125606034861222ull, nullptr},
      {with({"rhythm", sEight, "-o", "-", "--kind", "0", "--channel", "left"}), nullptr,
       16868976856405197192ull, nullptr},
      {with({"rhythm", "-", "-o", "-", "--kind", "2", "--passes", "2"}), "long.wav", 204703227455161088ull, nullptr},
      {with({"rhythm", sFlat, "-o", "OUT.wav", "--kind", "0", "--magn-dev", "0", "--passes", "2"}), nullptr,
       10031915954409646738ull, pszSilent},
      {with({"rhythm", sFlat, "-o", "OUT.flac", "--kind", "0", "--magn-dev", "0", "--passes", "2"}), nullptr,
       1908718529803838529ull, pszSilent},
  };
  for (const Case& c : cases) {
    const CliResult r = ExpectPinned(folder, c.words, c.pszStdin, c.uExpected);
    if (c.pszErr) {
      EXPECT_EQ(r.sErr, c.pszErr);
    }
  }
}
