#include "soundfile/SoundFileWriter.h"

#include <gtest/gtest.h>

#include <string>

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
