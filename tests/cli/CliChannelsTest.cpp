/*
 * Runs the rhythm command on one-, two- and six-channel sounds and compares its outputs with one
 * another, so no stored reference sounds are needed. Channels makes the signals, sndtest::Write
 * puts them in a temporary folder, RunOk runs the command, and results are compared as bytes
 * through Text or as samples through sndtest::Read. The equalities need the fixed seed in
 * kOptions. Some checks demand a difference instead, so that an ignored option cannot pass.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRun.h"
#include "tests/signal/WaveFileBuilder.h"
#include "tests/soundfile/LibsndfileFiles.h"

using namespace clitest;

namespace {

// The first list comes in by value, so joining words to the shared kOptions changes only a copy.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Channels of different shapes, crossing zero at different places, in whole 16-bit steps.
std::vector<std::vector<double>> Channels(int nChannels, int nFrames) {
  // The sine stays within 9000 and the sawtooth within 350 either way, so no value passes 9350 and
  // 16 bits hold it without clipping. In channel 0 the sawtooth climbs to 689 - 350 = 339 at frame
  // 53 and wraps at frame 54, where 702 % 701 - 350 gives -349.
  std::vector<std::vector<double>> c(nChannels, std::vector<double>(nFrames));
  for (int ch = 0; ch < nChannels; ++ch)
    for (int i = 0; i < nFrames; ++i)
      c[ch][i] = std::round(9000 * std::sin(i * (0.011 + 0.007 * ch) + ch) + (i * (13 + ch)) % 701 - 350);
  return c;
}

// Text on stderr fails the check just as a non-zero status does. The checks are EXPECT because
// gtest's ASSERT macros cannot stand in a function that returns a value, so after a failure the
// caller still goes on.
std::string RunOk(const std::vector<std::string>& words) {
  const CliResult r = RunCli(words);
  EXPECT_EQ(r.iStatus, 0) << r.sErr;
  EXPECT_EQ(r.sErr, "");
  return r.sOut;
}

const std::vector<std::string> kOptions = {"--period", "0.02", "--seed", "6", "--max-delay", "3"};
const char* const kKinds[] = {"0", "1", "2", "3", "4", "5"};

}  // namespace

// A one-channel file behaves as before whatever --channel asks; two equal channels under one rhythm give,
// in each, exactly the one-channel result of that signal (one normalisation for both); for every kind.
TEST(CliChannels, OneChannelUnchangedAndEqualChannelsGiveTheMonoResult) {
  TempFolder folder;
  const std::vector<std::vector<double>> one = Channels(1, 12000);
  const std::string sMono = folder / "mono.wav", sTwice = folder / "twice.wav", sMono24 = folder / "mono24.flac";
  ASSERT_TRUE(sndtest::Write(sMono, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, one));
  ASSERT_TRUE(sndtest::Write(sTwice, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, {one[0], one[0]}));
  ASSERT_TRUE(sndtest::Write(sMono24, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 44100, one));
  for (const char* pszKind : kKinds) {
    SCOPED_TRACE(pszKind);
    const std::vector<std::string> options = Concat(kOptions, {"--kind", pszKind});
    for (const std::string& sIn : {sMono, sMono24}) {
      RunOk(Concat({"rhythm", sIn, "-o", folder / "plain.wav"}, options));
      // A one-channel file must accept even right and 2, which name a channel it does not have.
      for (const char* pszChannel : {"all", "each", "left", "right", "2"}) {
        RunOk(Concat({"rhythm", sIn, "-o", folder / "asked.wav", "--channel", pszChannel}, options));
        EXPECT_TRUE(Text(folder / "asked.wav") == Text(folder / "plain.wav")) << sIn << " " << pszChannel;
      }
    }
    // The loop above ends with the FLAC input, so plain.wav no longer holds the 16-bit result and
    // it is made again here.
    RunOk(Concat({"rhythm", sMono, "-o", folder / "mono-out.wav"}, options));
    RunOk(Concat({"rhythm", sTwice, "-o", folder / "twice-out.wav"}, options));
    const std::vector<std::vector<double>> mono = sndtest::Read(folder / "mono-out.wav");
    const std::vector<std::vector<double>> both = sndtest::Read(folder / "twice-out.wav");
    ASSERT_EQ(both.size(), 2u);
    EXPECT_TRUE(both[0] == mono[0]);
    EXPECT_TRUE(both[1] == mono[0]);
  }
}

// The thread count never changes a bit of all or each; each's first channel is, at its own level, the
// one-channel result of that channel with the same seed; a 6-channel file keeps its 6 channels.
TEST(CliChannels, ThreadsEachAndManyChannels) {
  TempFolder folder;
  const std::vector<std::vector<double>> six = Channels(6, 70000);  // enough for four workers
  const std::string sStereo = folder / "stereo.wav", sSix = folder / "six.caf";
  ASSERT_TRUE(sndtest::Write(sStereo, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, {six[0], six[1]}));
  ASSERT_TRUE(sndtest::Write(sSix, SF_FORMAT_CAF | SF_FORMAT_PCM_16, 48000, six));
  for (const char* pszKind : kKinds) {
    SCOPED_TRACE(pszKind);
    const std::vector<std::string> options = Concat(kOptions, {"--kind", pszKind});
    for (const char* pszChannel : {"all", "each"}) {
      RunOk(Concat({"rhythm", sStereo, "-o", folder / "t1.flac", "--channel", pszChannel, "--threads", "1"}, options));
      RunOk(Concat({"rhythm", sStereo, "-o", folder / "t4.flac", "--channel", pszChannel, "--threads", "4"}, options));
      EXPECT_TRUE(Text(folder / "t1.flac") == Text(folder / "t4.flac")) << pszChannel;
    }
    // Float samples without normalisation keep the levels comparable: a scale found over two
    // channels could differ from one found for the first channel alone, and the exact comparison
    // below would then fail.
    const std::vector<std::string> level = {"--bits", "float", "--normalize", "off"};
    RunOk(Concat(Concat({"rhythm", sStereo, "-o", folder / "each.wav", "--channel", "each"}, options), level));
    RunOk(Concat(Concat({"rhythm", sStereo, "-o", folder / "first.wav", "--channel", "1"}, options), level));
    RunOk(Concat(Concat({"rhythm", sStereo, "-o", folder / "all.wav"}, options), level));
    const std::vector<std::vector<double>> each = sndtest::Read(folder / "each.wav");
    const std::vector<std::vector<double>> first = sndtest::Read(folder / "first.wav");
    const std::vector<std::vector<double>> all = sndtest::Read(folder / "all.wav");
    ASSERT_EQ(each.size(), 2u);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(each[0] == first[0]);
    EXPECT_FALSE(each[1] == all[1]);  // its own rhythm
  }
  RunOk(Concat({"rhythm", sSix, "-o", folder / "six-out.caf"}, kOptions));
  EXPECT_EQ(RunOk({"info", folder / "six-out.caf"}),
            "samples=70000\nrate=48000\nseconds=1.458333\nchannels=6\nbits=16\nformat=caf\nsubtype=pcm16\n");
  const std::vector<std::vector<double>> out = sndtest::Read(folder / "six-out.caf");
  ASSERT_EQ(out.size(), 6u);
  // Writing the first channel six times would pass the size check, so each later channel must
  // differ from it.
  for (int ch = 1; ch < 6; ++ch) EXPECT_FALSE(out[ch] == out[0]) << ch;
}

// --channel 2 of a stereo file is --channel right, through either reader.
TEST(CliChannels, ChannelTwoIsTheRightChannel) {
  TempFolder folder;
  const std::vector<std::vector<double>> two = Channels(2, 8000);
  const std::string s16 = folder / "s16.wav", s24 = folder / "s24.aiff";
  ASSERT_TRUE(sndtest::Write(s16, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, two));
  ASSERT_TRUE(sndtest::Write(s24, SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 44100, two));
  for (const std::string& sIn : {s16, s24}) {
    RunOk(Concat({"rhythm", sIn, "-o", folder / "right.wav", "--channel", "right"}, kOptions));
    RunOk(Concat({"rhythm", sIn, "-o", folder / "two.wav", "--channel", "2"}, kOptions));
    RunOk(Concat({"rhythm", sIn, "-o", folder / "left.wav", "--channel", "left"}, kOptions));
    EXPECT_TRUE(Text(folder / "right.wav") == Text(folder / "two.wav")) << sIn;
    // The equality above would also hold if --channel were ignored; a different left channel rules
    // that out.
    EXPECT_TRUE(Text(folder / "right.wav") != Text(folder / "left.wav")) << sIn;
  }
}
