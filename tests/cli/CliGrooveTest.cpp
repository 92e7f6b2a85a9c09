#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRun.h"
#include "tests/soundfile/LibsndfileFiles.h"

using namespace clitest;

namespace {

double Rms(const std::vector<double>& v, std::size_t i0, std::size_t i1) {
  double dSum = 0;
  for (std::size_t i = i0; i < i1; ++i) dSum += v[i] * v[i];
  return std::sqrt(dSum / static_cast<double>(i1 - i0));
}

std::vector<double> Sine(int n, double dAmplitude) {
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = std::round(dAmplitude * std::sin(2 * M_PI * 441 * i / 44100.0) * 256) / 256;
  return v;
}

}  // namespace

// The depth scales the gain law's exponent: the flat envelope's A = 0.5 gives 20^(-0.5 x depth / 100) of
// the input's level, and 100 is the law without the option, bit for bit.
TEST(CliGroove, DepthScalesTheGainLaw) {
  TempFolder folder;
  const std::string sIn = folder / "in.wav";
  ASSERT_TRUE(sndtest::Write(sIn, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, {Sine(44100, 16000)}));
  const double dInRms = Rms(sndtest::Read(sIn)[0], 0, 44100);
  const auto run = [&](std::vector<std::string> words, const std::string& sName) {
    words.insert(words.begin(), {"rhythm", sIn, "-o", folder / sName, "--kind", "Amplitude", "--time-dev", "0",
                                 "--magn-dev", "0", "--shape", "flat", "--bits", "float", "--normalize", "off",
                                 "--seed", "1"});
    const CliResult r = RunCli(words);
    EXPECT_EQ(r.iStatus, 0) << r.sErr;
    return folder / sName;
  };
  for (const double dDepth : {0.0, 50.0, 100.0, 200.0, 400.0}) {
    SCOPED_TRACE(dDepth);
    char szDepth[16];
    std::snprintf(szDepth, sizeof szDepth, "%g", dDepth);
    const std::vector<double> out = sndtest::Read(run({"--depth", szDepth}, "out.wav"))[0];
    EXPECT_NEAR(Rms(out, 0, 44100) / dInRms, std::pow(20.0, -0.5 * dDepth / 100), 1e-5);
  }
  EXPECT_TRUE(Text(run({"--depth", "100"}, "a.wav")) == Text(run({}, "b.wav")));
  const CliResult bad = RunCli({"rhythm", sIn, "-o", folder / "c.wav", "--depth", "-1"});
  EXPECT_EQ(bad.iStatus, 2);
  EXPECT_EQ(bad.sErr.rfind("tamborel-cli rhythm: --depth: \"-1\" is not from 0 to 1000", 0), 0u) << bad.sErr;
}

namespace {

// One period of a drum-like loop: eight equal steps at these levels (dB below full scale), each step
// noise of random signs at exactly its level, so that every bin's mean magnitude is the step's level.
constexpr double kStepDb[8] = {-1, -54, -14, -54, -21, -54, -7, -54};

std::vector<double> LoopOfSteps(int nPeriods, int nPeriodFrames) {
  std::vector<double> loop;
  std::uint32_t u = 99;
  for (int k = 0; k < nPeriods * nPeriodFrames; ++k) {
    u = u * 1664525u + 1013904223u;
    const int iStep = (k % nPeriodFrames) * 8 / nPeriodFrames;
    const double dLevel = 32768 * std::pow(10.0, kStepDb[iStep] / 20);
    loop.push_back((u >> 31) ? dLevel : -dLevel);
  }
  return loop;
}

}  // namespace

// A loop's accents arrive: imposed with Amplitude and no deviation, each step of the loop gives back its
// level relative to the loudest within 0.5 dB, down to the gain law's floor of -26 dB, whatever format
// the loop comes in; a groove preset and --groove give the same bytes.
TEST(CliGroove, LoopLevelsArriveThroughTheEnvelope) {
  TempFolder folder;
  const int nPeriod = 22050;  // 0.5 s
  const std::vector<double> loop = LoopOfSteps(4, nPeriod);
  const std::string sPad = folder / "pad.wav";
  std::vector<double> pad = Sine(8 * nPeriod, 16000);
  ASSERT_TRUE(sndtest::Write(sPad, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, {pad}));
  pad = sndtest::Read(sPad)[0];
  struct LoopKind {
    const char* pszName;
    int iFormat;
  };
  for (const LoopKind& kind : {LoopKind{"loop.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
                               LoopKind{"loop.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                               LoopKind{"loop16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16}}) {
    SCOPED_TRACE(kind.pszName);
    const std::string sLoop = folder / kind.pszName;
    ASSERT_TRUE(sndtest::Write(sLoop, kind.iFormat, 44100, {loop}));
    const std::vector<std::string> plain = {"--kind", "Amplitude", "--time-dev", "0", "--magn-dev", "0",
                                            "--bits", "float", "--normalize", "off", "--seed", "2"};
    std::vector<std::string> words = {"rhythm", sPad, "-o", folder / "groove.wav", "--groove", sLoop,
                                      "--period", "0.5"};
    words.insert(words.end(), plain.begin(), plain.end());
    CliResult r = RunCli(words);
    ASSERT_EQ(r.iStatus, 0) << r.sErr;
    const std::vector<double> out = sndtest::Read(folder / "groove.wav")[0];
    ASSERT_EQ(out.size(), pad.size());
    for (int iPeriod = 0; iPeriod < 8; ++iPeriod) {
      for (int iStep = 0; iStep < 8; ++iStep) {
        // The middle half of the step, away from the points that blend two steps.
        const std::size_t i0 = iPeriod * nPeriod + iStep * nPeriod / 8 + nPeriod / 32;
        const std::size_t i1 = i0 + nPeriod / 16;
        const double dGainDb = 20 * std::log10(Rms(out, i0, i1) / Rms(pad, i0, i1));
        const double dWant = std::max(kStepDb[iStep] - kStepDb[0], -20 * std::log10(20.0));
        EXPECT_NEAR(dGainDb, dWant, 0.5) << "period " << iPeriod << " step " << iStep;
      }
    }

    // The same groove as a preset, used as it stands.
    r = RunCli({"envelope", "--from-sound", sLoop, "--period", "0.5", "-o", folder / "groove.json"});
    ASSERT_EQ(r.iStatus, 0) << r.sErr;
    words = {"rhythm", sPad, "-o", folder / "preset.wav", "--preset", folder / "groove.json"};
    words.insert(words.end(), plain.begin(), plain.end());
    r = RunCli(words);
    ASSERT_EQ(r.iStatus, 0) << r.sErr;
    EXPECT_TRUE(Text(folder / "preset.wav") == Text(folder / "groove.wav"));
  }
}

// Without --bits the output keeps the input's depth (FLAC its nearest, 24 bits); --bits wins.
TEST(CliGroove, OutputDepthFollowsTheInput) {
  TempFolder folder;
  const std::vector<double> values = Sine(6000, 9000);
  for (const sndtest::Kind& kind : sndtest::ReadableKinds()) {
    const std::string sIn = folder / (std::string("in.") + kind.pszExtension);
    SCOPED_TRACE(std::string(kind.pszSubtype) + " " + kind.pszFormat);
    ASSERT_TRUE(sndtest::Write(sIn, kind.iFormat, kind.iRate, {values}));
    const int iWant = kind.bFloat && kind.nBits > 0 ? SF_FORMAT_FLOAT
                      : kind.nBits == 24            ? SF_FORMAT_PCM_24
                      : kind.nBits == 32            ? SF_FORMAT_PCM_32
                                                    : SF_FORMAT_PCM_16;
    for (const char* pszOut : {"out.wav", "out.flac"}) {
      SCOPED_TRACE(pszOut);
      const CliResult r = RunCli({"rhythm", sIn, "-o", folder / pszOut, "--seed", "1"});
      ASSERT_EQ(r.iStatus, 0) << r.sErr;
      SF_INFO info{};
      sndtest::Read(folder / pszOut, &info);
      const bool bFlac = std::string(pszOut) == "out.flac";
      const int iFlacWant = iWant == SF_FORMAT_PCM_16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24;
      EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, bFlac ? iFlacWant : iWant);
    }
    const CliResult r = RunCli({"rhythm", sIn, "-o", folder / "given.wav", "--seed", "1", "--bits", "16"});
    ASSERT_EQ(r.iStatus, 0) << r.sErr;
    SF_INFO info{};
    sndtest::Read(folder / "given.wav", &info);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
  }
}

// The same run twice gives the same bytes in every container and depth: no time of writing (float WAV and
// AIFF have no PEAK chunk) and an Ogg serial that follows the seed; the file still reads back whole.
TEST(CliGroove, RepeatedRunsGiveTheSameBytesInEveryFormat) {
  TempFolder folder;
  const std::string sIn = folder / "in.wav";
  ASSERT_TRUE(sndtest::Write(sIn, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, {Sine(30000, 9000), Sine(30000, 7000)}));
  struct Output {
    const char* pszName;
    const char* pszBits;
  };
  const Output outputs[] = {{"a.wav", "16"},   {"a.wav", "24"},  {"a.wav", "32"},  {"a.wav", "float"},
                            {"a.aiff", "24"},  {"a.aiff", "float"}, {"a.flac", "24"}, {"a.caf", "float"},
                            {"a.au", "32"},    {"a.ogg", "16"},  {"a.opus", "16"}};
  for (const Output& o : outputs) {
    SCOPED_TRACE(std::string(o.pszName) + " " + o.pszBits);
    std::string sBytes[3];
    for (int k = 0; k < 3; ++k) {
      const std::string sOut = folder / (std::to_string(k) + o.pszName);
      const CliResult r = RunCli({"rhythm", sIn, "-o", sOut, "--seed", k == 2 ? "8" : "7", "--bits", o.pszBits});
      ASSERT_EQ(r.iStatus, 0) << r.sErr;
      sBytes[k] = Text(sOut);
      SF_INFO info{};
      EXPECT_EQ(sndtest::Read(sOut, &info).size(), 2u);
      EXPECT_EQ(info.frames, 30000);
    }
    EXPECT_TRUE(sBytes[0] == sBytes[1]);
    EXPECT_EQ(sBytes[0].find("PEAK"), std::string::npos);
    if (sBytes[0].rfind("OggS", 0) == 0) {
      EXPECT_NE(sBytes[0].substr(14, 4), sBytes[2].substr(14, 4));  // another seed, another serial
      EXPECT_EQ(sBytes[0].substr(14, 4), sBytes[0].substr(sBytes[0].rfind("OggS") + 14, 4));
    }
  }
}

namespace {

// What libsndfile reads of a file's metadata, in a few words the test compares.
struct Kept {
  bool bMap = false, bTitle = false, bBroadcast = false, bCue = false, bLoop = false;
  std::vector<int> map;
  std::uint32_t uCue = 0, uLoopEnd = 0;
};

Kept ReadKept(const std::string& sPath) {
  Kept kept;
  SF_INFO info{};
  SNDFILE* pFile = sf_open(sPath.c_str(), SFM_READ, &info);
  if (!pFile) return kept;
  kept.map.resize(static_cast<std::size_t>(info.channels));
  kept.bMap = sf_command(pFile, SFC_GET_CHANNEL_MAP_INFO, kept.map.data(),
                         static_cast<int>(sizeof(int) * kept.map.size())) == SF_TRUE;
  const char* pszTitle = sf_get_string(pFile, SF_STR_TITLE);
  kept.bTitle = pszTitle && std::string(pszTitle) == "Take 3";
  SF_BROADCAST_INFO broadcast{};
  kept.bBroadcast = sf_command(pFile, SFC_GET_BROADCAST_INFO, &broadcast, sizeof broadcast) == SF_TRUE &&
                    std::string(broadcast.description) == "desk";
  SF_CUES cues{};
  kept.bCue = sf_command(pFile, SFC_GET_CUE, &cues, sizeof cues) == SF_TRUE && cues.cue_count == 1;
  if (kept.bCue) kept.uCue = cues.cue_points[0].sample_offset;
  SF_INSTRUMENT instrument{};
  kept.bLoop = sf_command(pFile, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE &&
               instrument.loop_count == 1;
  if (kept.bLoop) kept.uLoopEnd = instrument.loops[0].end;
  sf_close(pFile);
  return kept;
}

}  // namespace

// A 5.1 take's channel map, tags, broadcast information, cue point and loop reach every output that holds
// them; one channel kept drops the map.
TEST(CliGroove, ChannelMapAndTagsAreCarriedOver) {
  TempFolder folder;
  const std::string sIn = folder / "in51.wav";
  {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 6;
    info.format = SF_FORMAT_WAVEX | SF_FORMAT_PCM_24;
    SNDFILE* pFile = sf_open(sIn.c_str(), SFM_WRITE, &info);
    ASSERT_NE(pFile, nullptr);
    int map[6] = {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE,
                  SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT};
    ASSERT_EQ(sf_command(pFile, SFC_SET_CHANNEL_MAP_INFO, map, sizeof map), SF_TRUE);
    sf_set_string(pFile, SF_STR_TITLE, "Take 3");
    SF_BROADCAST_INFO broadcast{};
    std::strcpy(broadcast.description, "desk");
    ASSERT_EQ(sf_command(pFile, SFC_SET_BROADCAST_INFO, &broadcast, sizeof broadcast), SF_TRUE);
    SF_CUES cues{};
    cues.cue_count = 1;
    cues.cue_points[0] = {1, 0, 0x61746164, 0, 0, 20000, "verse"};
    ASSERT_EQ(sf_command(pFile, SFC_SET_CUE, &cues, sizeof cues), SF_TRUE);
    SF_INSTRUMENT instrument{};
    instrument.basenote = 60;
    instrument.key_hi = instrument.velocity_hi = 127;
    instrument.loop_count = 1;
    instrument.loops[0] = {SF_LOOP_FORWARD, 100, 30000, 0};
    ASSERT_EQ(sf_command(pFile, SFC_SET_INSTRUMENT, &instrument, sizeof instrument), SF_TRUE);
    std::vector<int> frames(6 * 44100);
    for (std::size_t i = 0; i < frames.size(); ++i)  // 24-bit noise at 32-bit scale
      frames[i] = (static_cast<int>(((i * 2654435761u) & 0xFFFFFFFFu) >> 8) - (1 << 23)) * 256;
    ASSERT_EQ(sf_writef_int(pFile, frames.data(), 44100), 44100);
    sf_close(pFile);
  }
  const Kept in = ReadKept(sIn);
  ASSERT_TRUE(in.bMap && in.bTitle && in.bBroadcast && in.bCue && in.bLoop);
  struct Case {
    const char* pszOut;
    bool bMap, bTitle, bBroadcast, bCue, bLoop;
  };
  const Case cases[] = {
      {"out.wav", true, true, true, true, true},    {"out.flac", false, true, false, false, false},
      {"out.aiff", true, true, false, false, false}, {"out.caf", true, true, false, false, false},
      {"out.ogg", false, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszOut);
    const CliResult r = RunCli({"rhythm", sIn, "-o", folder / c.pszOut, "--seed", "1"});
    ASSERT_EQ(r.iStatus, 0) << r.sErr;
    const Kept out = ReadKept(folder / c.pszOut);
    EXPECT_EQ(out.bMap, c.bMap);
    if (c.bMap) {
      EXPECT_EQ(out.map, in.map);
    }
    EXPECT_EQ(out.bTitle, c.bTitle);
    EXPECT_EQ(out.bBroadcast, c.bBroadcast);
    EXPECT_EQ(out.bCue, c.bCue);
    EXPECT_EQ(out.bLoop, c.bLoop);
    if (c.bCue) {
      EXPECT_EQ(out.uCue, 20000u);
    }
    if (c.bLoop) {
      EXPECT_EQ(out.uLoopEnd, 30000u);
    }
  }
  const CliResult r = RunCli({"rhythm", sIn, "-o", folder / "one.wav", "--seed", "1", "--channel", "3"});
  ASSERT_EQ(r.iStatus, 0) << r.sErr;
  const Kept one = ReadKept(folder / "one.wav");
  EXPECT_FALSE(one.bMap);
  EXPECT_TRUE(one.bTitle);
}

// --rate resamples the result; an Opus output of a 44.1 kHz input is resampled to 48 kHz with a note; every
// output choice that cannot be written is refused before the passes, and the old file stays.
TEST(CliGroove, RateResamplesAndOutputsAreCheckedFirst) {
  TempFolder folder;
  const std::string sIn = folder / "in.wav";
  const int n = 44100;
  ASSERT_TRUE(sndtest::Write(sIn, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, {Sine(n, 12000)}));
  // Depth 0 leaves the level alone: the result is the input, resampled.
  CliResult r = RunCli({"rhythm", sIn, "-o", folder / "48k.wav", "--rate", "48000", "--depth", "0", "--kind",
                        "Amplitude", "--bits", "float", "--normalize", "off", "--seed", "1"});
  ASSERT_EQ(r.iStatus, 0) << r.sErr;
  SF_INFO info{};
  const std::vector<double> out = sndtest::Read(folder / "48k.wav", &info)[0];
  EXPECT_EQ(info.samplerate, 48000);
  ASSERT_EQ(out.size(), 48000u);
  double dWorst = 0;
  for (int i = 2000; i < 46000; ++i) {
    const double dWant = std::round(12000 * std::sin(2 * M_PI * 441 * (i / 48000.0)) * 256) / 256;
    dWorst = std::max(dWorst, std::fabs(out[i] - dWant));
  }
  EXPECT_LT(dWorst, 0.5);  // of 12000: within 16 bits' step

  r = RunCli({"rhythm", sIn, "-o", folder / "x.opus", "--seed", "1"});
  ASSERT_EQ(r.iStatus, 0) << r.sErr;
  EXPECT_EQ(r.sErr, "Note: Opus takes 8, 12, 16, 24 or 48 kHz; the result is resampled from 44100 Hz to 48000 Hz\n");
  sndtest::Read(folder / "x.opus", &info);
  EXPECT_EQ(info.samplerate, 48000);

  struct Refusal {
    std::vector<std::string> words;
    int iStatus;
    std::string sErrStart;
  };
  const Refusal refusals[] = {
      {{"-o", folder / "old.opus", "--rate", "44100"}, 2,
       "tamborel-cli rhythm: --rate: opus takes 8000, 12000, 16000, 24000 or 48000"},
      {{"-o", folder / "old.wav", "--rate", "0"}, 2, "tamborel-cli rhythm: --rate:"},
      // Hundreds of thousands of passes: refused at once, or the test would not end.
      {{"-o", folder / "old.flac", "--rate", "1000000", "--passes", "1000000"}, 1,
       "Error: Can not create " + (folder / "old.flac") + ": "},
  };
  for (const Refusal& c : refusals) {
    SCOPED_TRACE(c.words[1]);
    WriteBytes(c.words[1], {'k', 'e', 'e', 'p'});
    std::vector<std::string> words = {"rhythm", sIn};
    words.insert(words.end(), c.words.begin(), c.words.end());
    r = RunCli(words);
    EXPECT_EQ(r.iStatus, c.iStatus);
    EXPECT_EQ(r.sErr.rfind(c.sErrStart, 0), 0u) << r.sErr;
    EXPECT_TRUE(Text(c.words[1]) == "keep");
  }
}

// Words taken alike everywhere: -h as --help in every subcommand, --format in any letter case, a preset's
// channel as a number or as a word.
TEST(CliGroove, WordsAreTakenAlike) {
  TempFolder folder;
  for (const char* pszSubcommand : {"rhythm", "envelope", "create", "info"}) {
    SCOPED_TRACE(pszSubcommand);
    const CliResult shortHelp = RunCli({pszSubcommand, "-h"});
    EXPECT_EQ(shortHelp.iStatus, 0) << shortHelp.sErr;
    EXPECT_EQ(shortHelp.sOut, RunCli({pszSubcommand, "--help"}).sOut);
  }
  const std::string sIn = folder / "in.wav";
  ASSERT_TRUE(sndtest::Write(sIn, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, {Sine(4000, 9000), Sine(4000, 5000)}));
  CliResult r = RunCli({"rhythm", sIn, "-o", folder / "out", "--format", "FLAC", "--seed", "1"});
  ASSERT_EQ(r.iStatus, 0) << r.sErr;
  EXPECT_EQ(Text(folder / "out").rfind("fLaC", 0), 0u);
  const auto preset = [&](const std::string& sName, const std::string& sText) {
    WriteBytes(folder / sName, std::vector<std::uint8_t>(sText.begin(), sText.end()));
    return folder / sName;
  };
  r = RunCli({"rhythm", sIn, "-o", folder / "number.wav", "--preset", preset("n.json", "{\"channel\": 2, \"seed\": 3}")});
  ASSERT_EQ(r.iStatus, 0) << r.sErr;
  r = RunCli({"rhythm", sIn, "-o", folder / "word.wav", "--preset", preset("w.json", "{\"channel\": \"2\", \"seed\": 3}")});
  ASSERT_EQ(r.iStatus, 0) << r.sErr;
  EXPECT_TRUE(Text(folder / "number.wav") == Text(folder / "word.wav"));
  r = RunCli({"rhythm", sIn, "-o", folder / "zero.wav", "--preset", preset("z.json", "{\"channel\": 0}")});
  EXPECT_EQ(r.iStatus, 2);
  EXPECT_NE(r.sErr.find("\"channel\" should be"), std::string::npos) << r.sErr;
}
