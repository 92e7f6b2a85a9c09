/*
 * Checks the envelope sources of the command line: named shapes, the test pattern and envelopes
 * measured from a sound. GatedNoise makes a loop whose loudness is known for each part of the
 * period, WriteMono saves it, the command turns it into an envelope, and EnvelopeFile reads the
 * points back. The points are tested against the known gate, and whole files against what
 * SeamlessCo and EnvelopeFromSound give when called directly. The last test goes through refused
 * inputs and option clashes, and checks that an existing output survives them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "block/Block.h"
#include "rhythm/EnvelopeFromSound.h"
#include "rhythm/EnvelopeShapes.h"
#include "rhythm/SeamlessCo.h"
#include "signal/WaveSignal.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRun.h"
#include "tests/signal/WaveFileBuilder.h"

using namespace clitest;

namespace {

// Noise with a gate open in the first 30 % of each period of dPeriod samples (a faint floor elsewhere),
// or, inverted, in the last 70 %.
std::vector<int> GatedNoise(int n, double dPeriod, bool bInverted) {
  // The generator starts from a fixed value and wraps at 32 bits, so every call gives the same
  // noise and a shorter result is the start of a longer one with the same gate. The first step
  // gives u = 2307240148, whose upper half is 35205, so iNoise is 2437: 1827 with the gate open,
  // 12 with it closed. Open samples stay within 24576 and closed ones within 163, so both fit 16
  // bits.
  std::vector<int> samples(n);
  std::uint32_t u = 777;
  for (int k = 0; k < n; ++k) {
    u = u * 1664525u + 1013904223u;
    const int iNoise = static_cast<int>(u >> 16) - 32768;
    // Taking the remainder by the fractional period keeps the gate from drifting over many
    // periods. With 2756.25 samples the limit is 826.875, so samples 0 to 826 of the first period
    // are open. Comparing with bInverted flips the result when it is true.
    const bool bOpen = (std::fmod(k, dPeriod) < 0.3 * dPeriod) != bInverted;
    samples[k] = bOpen ? iNoise * 3 / 4 : iNoise / 200;
  }
  return samples;
}

std::string WriteMono(const TempFolder& folder, const std::string& sName, const std::vector<int>& samples) {
  WaveSignal signal(nullptr);
  // The length has to be set before the loop writes through GetData. Values are cut to 16 bits
  // without a check, so callers must pass samples in that range.
  signal.SetLength(static_cast<int>(samples.size()));
  signal.SetMonoFormat(44100);
  for (std::size_t i = 0; i < samples.size(); ++i)
    *signal.GetData(static_cast<int>(i)) = static_cast<std::int16_t>(samples[i]);
  const std::string sPath = folder / sName;
  EXPECT_TRUE(signal.Save(sPath.c_str()));
  return sPath;
}

std::vector<double> EnvelopeFile(const std::string& sFile) {
  Block b;
  EXPECT_TRUE(b.Load(sFile.c_str()));
  // The points are copied out because b, which owns them, ends with this function.
  return std::vector<double>(b.Data(), b.Data() + b.GetSize());
}

}  // namespace

// envelope --shape writes the core's shape with the seam 0.5; rhythm --shape runs with it.
TEST(CliEnvelopeSources, ShapesAreTheCoresShapes) {
  TempFolder folder;
  // The loop runs over the core's own table, so a shape added there is tested here without a
  // change.
  for (const EnvelopeShapeName& entry : kEnvelopeShapes) {
    SCOPED_TRACE(entry.pszName);
    const CliResult r = RunCli({"envelope", "--shape", entry.pszName, "-o", folder / "cli.env"});
    ASSERT_EQ(r.iStatus, 0) << r.sErr;
    SeamlessCo envelope(369, 0.5);
    SetEnvelopeShape(envelope, entry.eShape);
    ASSERT_TRUE(envelope.Save((folder / "core.env").c_str()));
    EXPECT_TRUE(Text(folder / "cli.env") == Text(folder / "core.env"));
  }

  const std::string sSource = WriteSource(folder, "source.wav", 12000);
  Fields f;
  // With both deviations at zero the comparison rests on the envelope and not on random variation
  // of the periods.
  f.sPeriod = "0.02";
  f.sTimeDev = "0";
  f.sMagnDev = "0";
  SeamlessCo envelope(369, 0.5);
  SetEnvelopeShape(envelope, EnvelopeShape::Decay);
  WindowRhythm(sSource, f, envelope, 1, folder / "window.wav", folder / "window.env");
  std::vector<std::string> words = {"rhythm", sSource, "-o", folder / "cli.wav", "--shape", "decay"};
  for (const std::string& s : Options(f, "Amp+Det")) words.push_back(s);
  const CliResult r = RunCli(words);
  ASSERT_EQ(r.iStatus, 0) << r.sErr;
  EXPECT_TRUE(Text(folder / "cli.wav") == Text(folder / "window.wav"));

  // --shape test is the test envelope.
  ASSERT_EQ(RunCli({"rhythm", sSource, "-o", folder / "a.wav", "--shape", "test", "--seed", "1"}).iStatus, 0);
  ASSERT_EQ(RunCli({"rhythm", sSource, "-o", folder / "b.wav", "--test-envelope", "--seed", "1"}).iStatus, 0);
  EXPECT_TRUE(Text(folder / "a.wav") == Text(folder / "b.wav"));
}

// A gate open in the first 30 % of each period comes out as points near 1 there and near 0 elsewhere,
// by --period and by --bpm alike, as the core computes it (the gain law's values; --linear the levels
// themselves); the channel option picks the channel, and by default the channels' sum is taken.
TEST(CliEnvelopeSources, FromSoundTakesTheGate) {
  TempFolder folder;
  const double dPeriod = 2756.25;  // 0.0625 s, also 1/32 notes at 120 BPM
  // With the 1000 samples added below the mono loop has 56120 samples: twenty whole periods take
  // 55125, and 995 are left over as an incomplete one.
  const int n = 20 * 2756;
  const std::vector<int> gate = GatedNoise(n + 1000, dPeriod, false);
  const std::string sLoop = WriteMono(folder, "loop.wav", gate);
  CliResult r = RunCli({"envelope", "--from-sound", sLoop, "--period", "0.0625", "-o", folder / "period.env"});
  ASSERT_EQ(r.iStatus, 0) << r.sErr;
  EXPECT_EQ(r.sErr, "");
  const std::vector<double> points = EnvelopeFile(folder / "period.env");
  ASSERT_EQ(points.size(), 370u);
  // The gate closes at 0.3 * 369 = 110.7 points. Points 0 to 109 therefore lie wholly in the open
  // part and those from 111 on in the closed part, while point 110 straddles the edge and is left
  // untested.
  for (int b = 0; b < 369; ++b) {
    if (b < 110) {
      EXPECT_GT(points[b], 0.75) << b;
    } else if (b > 110) {
      EXPECT_LT(points[b], 0.02) << b;
    }
  }
  // The value after the 369 points is the seam, the 0.5 that the core envelopes here are also
  // constructed with.
  EXPECT_EQ(points[369], 0.5);

  std::vector<std::int16_t> samples(gate.begin(), gate.end());
  SeamlessCo core(369, 0.5);
  ASSERT_EQ(EnvelopeFromSound(samples.data(), samples.size(), 0.0625 * 44100, core),
            EnvelopeFromSoundResult::Ok);
  // The levels must be saved before the next call, which converts the same envelope in place.
  ASSERT_TRUE(core.Save((folder / "linear-core.env").c_str()));
  LevelsToGainLaw(core);
  ASSERT_TRUE(core.Save((folder / "core.env").c_str()));
  EXPECT_TRUE(Text(folder / "period.env") == Text(folder / "core.env"));
  r = RunCli({"envelope", "--from-sound", sLoop, "--period", "0.0625", "--linear", "-o", folder / "linear.env"});
  ASSERT_EQ(r.iStatus, 0) << r.sErr;
  EXPECT_TRUE(Text(folder / "linear.env") == Text(folder / "linear-core.env"));

  // A whole note at 120 BPM lasts 2 s, so 1/32 is 0.0625 s and the file must match the one made by
  // --period. The sound comes through standard input here.
  r = RunCli({"envelope", "--from-sound", "-", "--bpm", "120", "--note", "1/32", "-o", folder / "bpm.env"}, sLoop);
  ASSERT_EQ(r.iStatus, 0) << r.sErr;
  EXPECT_TRUE(Text(folder / "bpm.env") == Text(folder / "period.env"));

  // Two channels: the gate on the left, its inverse on the right.
  const std::vector<int> inverse = GatedNoise(n, dPeriod, true);
  std::string sFrames;
  // Each frame holds the left sample and then the right one. Both signals use the same noise, so
  // only the gate tells the channels apart.
  for (int k = 0; k < n; ++k) sFrames += wavetest::Samples16({gate[k], inverse[k]});
  const std::string sStereo = folder / "stereo.wav";
  const std::string sWave = wavetest::Wave(1, 2, 44100, 16, sFrames);
  WriteBytes(sStereo, std::vector<std::uint8_t>(sWave.begin(), sWave.end()));
  for (const char* pszChannel : {"left", "right"}) {
    SCOPED_TRACE(pszChannel);
    r = RunCli({"envelope", "--from-sound", sStereo, "--period", "0.0625", "--channel", pszChannel, "-o",
                folder / "stereo.env"});
    ASSERT_EQ(r.iStatus, 0) << r.sErr;
    const std::vector<double> stereo = EnvelopeFile(folder / "stereo.env");
    const bool bRight = pszChannel[0] == 'r';
    // Point 50 lies at 50 / 369, about 14 % of the period, where only the left gate is open; point
    // 250 lies at about 68 %, where only the right one is.
    EXPECT_EQ(stereo[50] > 0.75, !bRight);
    EXPECT_EQ(stereo[250] > 0.75, bRight);
  }
  r = RunCli({"envelope", "--from-sound", sStereo, "--period", "0.0625", "-o", folder / "sum.env"});
  ASSERT_EQ(r.iStatus, 0) << r.sErr;
  const std::vector<double> sum = EnvelopeFile(folder / "sum.env");
  // One of the two gates is open at any moment, so the sum is loud throughout and both points must
  // be high. Taking a single channel would fail one of these checks.
  EXPECT_GT(sum[50], 0.75);
  EXPECT_GT(sum[250], 0.75);

  // The groove imposed on another sound.
  const std::string sPad = WriteSource(folder, "pad.wav", 30000);
  // A 1/16 note at 96 BPM lasts 0.15625 s, so the envelope is applied with a longer period than it
  // was measured with.
  r = RunCli({"rhythm", sPad, "-o", folder / "groove.wav", "--envelope", folder / "period.env", "--bpm", "96",
              "--note", "1/16"});
  EXPECT_EQ(r.iStatus, 0) << r.sErr;
}

TEST(CliEnvelopeSources, RefusalsAndUsage) {
  TempFolder folder;
  const std::string sLoop = WriteMono(folder, "loop.wav", GatedNoise(22050, 2756.25, false));
  const std::string sSilent = WriteMono(folder, "silent.wav", std::vector<int>(5000, 0));
  const std::string sOut = folder / "out.env";
  struct Case {
    std::vector<std::string> words;
    int iStatus;
    std::string sErr;  // the whole of stderr, or its start for a usage error
  };
  // The loop lasts 22050 / 44100 = 0.5 s, so a period of 0.6 s does not fit into it once. A period
  // of 0.005 s has 220.5 samples, fewer than the 369 points. The silent file holds two whole
  // periods of 2205 samples, so it is refused for its zeros and not for its length.
  const Case cases[] = {
      {{"--from-sound", sLoop, "--period", "0.6"}, 1, "Error: " + sLoop + " is shorter than one period\n"},
      {{"--from-sound", "-", "--period", "0.6"}, 1, "Error: standard input is shorter than one period\n"},
      {{"--from-sound", sLoop, "--period", "0.005"}, 1,
       "Error: A period of " + sLoop + " holds fewer samples than the envelope's 369 points\n"},
      {{"--from-sound", sSilent, "--period", "0.05"}, 1,
       "Error: " + sSilent + " is silent: its whole periods hold only zeros\n"},
      {{"--from-sound", sLoop, "--period", "0"}, 1, "Wrong period value.\n"},
      {{"--from-sound", sLoop, "--bpm", "0"}, 1, "Wrong BPM value.\n"},
      {{"--from-sound", folder / "missing.wav", "--period", "0.05"}, 1,
       "Error: Can not load " + (folder / "missing.wav") + ": No such file or directory\n"},
      {{"--from-sound", sLoop}, 2, "tamborel-cli envelope: --from-sound needs --period or --bpm"},
      {{"--from-sound", sLoop, "--period", "0.05", "--bpm", "120"}, 2,
       "tamborel-cli envelope: --bpm and --period exclude each other"},
      {{"--from-sound", sLoop, "--period", "0.05", "--channel", "both"}, 2, "tamborel-cli envelope: --channel:"},
      {{"--from-sound", sLoop, "--period", "0.05", "--channel", "each"}, 2, "tamborel-cli envelope: --channel:"},
      {{"--test", "--linear"}, 2, "tamborel-cli envelope: --linear is only for --from-sound"},
      {{"--test", "--period", "0.05"}, 2, "tamborel-cli envelope: --period is only for --from-sound"},
      {{"--shape", "sine", "--channel", "left"}, 2, "tamborel-cli envelope: --channel is only for --from-sound"},
      {{"--shape", "Sine"}, 2, "tamborel-cli envelope: --shape: unknown shape \"Sine\""},
      {{"--shape", "sine", "--test"}, 2, "tamborel-cli envelope: one of --test, --from, --shape and --from-sound"},
      {{}, 2, "tamborel-cli envelope: one of --test, --from, --shape and --from-sound"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"envelope", "-o", sOut};
    words.insert(words.end(), c.words.begin(), c.words.end());
    SCOPED_TRACE(words.back());
    WriteBytes(sOut, {'k', 'e', 'e', 'p'});
    // The loop is offered on standard input in every case; it matters to the one that names - as
    // its sound.
    const CliResult r = RunCli(words, sLoop);
    EXPECT_EQ(r.iStatus, c.iStatus);
    if (c.iStatus == 1)
      EXPECT_EQ(r.sErr, c.sErr);
    else
      EXPECT_EQ(r.sErr.rfind(c.sErr, 0), 0u) << r.sErr;
    EXPECT_TRUE(Text(sOut) == "keep");
  }

  const std::string sSource = WriteSource(folder, "source.wav", 3000);
  // The file given to --envelope holds only the word keep from the last case, yet the expected
  // answer is the usage error about the clash and not a failed import.
  for (const std::vector<std::string>& clash :
       {std::vector<std::string>{"--test-envelope"}, std::vector<std::string>{"--envelope", sOut}}) {
    std::vector<std::string> words = {"rhythm", sSource, "-o", folder / "out.wav", "--shape", "sine"};
    words.insert(words.end(), clash.begin(), clash.end());
    const CliResult r = RunCli(words);
    EXPECT_EQ(r.iStatus, 2);
    EXPECT_EQ(r.sErr.rfind("tamborel-cli rhythm: " + clash[0] + " and --shape exclude each other", 0), 0u)
        << r.sErr;
  }
  const CliResult r = RunCli({"rhythm", sSource, "-o", folder / "out.wav", "--shape", "wobble"});
  EXPECT_EQ(r.iStatus, 2);
  EXPECT_EQ(r.sErr.rfind("tamborel-cli rhythm: --shape: unknown shape \"wobble\"", 0), 0u) << r.sErr;
}
