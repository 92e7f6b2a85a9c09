#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "soundfile/SoundFileReader.h"
#include "tests/soundfile/LibsndfileFiles.h"
#include "tests/support/TempFolder.h"

namespace {

// nChannels channels of 24-bit samples, each channel's values its own.
std::vector<std::vector<double>> Channels(int nChannels, int nFrames) {
  std::vector<std::vector<double>> values(static_cast<std::size_t>(nChannels));
  for (int ch = 0; ch < nChannels; ++ch)
    for (int i = 0; i < nFrames; ++i) values[ch].push_back(((i * 31 + ch * 977) % 60001 - 30000) + ch / 256.0);
  return values;
}

// Whether the sound read is the start of the one written (every channel, every bit).
bool IsStartOf(const PlanarSound& sound, const std::vector<std::vector<double>>& values) {
  if (sound.Channels() != static_cast<int>(values.size())) return false;
  for (std::size_t ch = 0; ch < values.size(); ++ch)
    if (sound.channels[ch].size() > values[ch].size() ||
        !std::equal(sound.channels[ch].begin(), sound.channels[ch].end(), values[ch].begin()))
      return false;
  return true;
}

// The whole of sFrom written over sTo in place, as cp does: cut to nothing, then written piece by piece.
void CopyInPlace(const std::vector<std::uint8_t>& bytes, const std::string& sTo) {
  const int iFd = open(sTo.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (iFd < 0) return;
  for (std::size_t i = 0; i < bytes.size(); i += 4096) {
    const std::size_t n = std::min<std::size_t>(4096, bytes.size() - i);
    if (write(iFd, bytes.data() + i, n) != static_cast<ssize_t>(n)) break;
  }
  close(iFd);
}

}  // namespace

// The input replaced over and over while it is read in parts, by renames and in place, in two layouts (2
// and 8 channels). A rename never changes what is read: every read is one file, whole. A file rewritten
// in place may be caught half written; then the read is the start of one of them, or a refusal that says
// why, and never reads past what the first open of the file promised.
TEST(SoundFileReader, InputReplacedWhileReadInParts) {
  TempFolder folder;
  constexpr int kFrames = 30000;
  const std::vector<std::vector<double>> two = Channels(2, kFrames), eight = Channels(8, kFrames);
  const std::string sIn = folder / "in.wav", sTwo = folder / "two.wav", sEight = folder / "eight.wav";
  ASSERT_TRUE(sndtest::Write(sTwo, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, two));
  ASSERT_TRUE(sndtest::Write(sEight, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, eight));
  const std::vector<std::uint8_t> twoBytes = ReadBytes(sTwo), eightBytes = ReadBytes(sEight);

  for (const bool bInPlace : {false, true}) {
    SCOPED_TRACE(bInPlace ? "rewritten in place" : "renamed over");
    WriteBytes(sIn, twoBytes);
    std::atomic<bool> bDone{false};
    std::thread replacer([&] {
      for (int i = 0; !bDone; ++i) {
        const std::vector<std::uint8_t>& bytes = i % 2 ? twoBytes : eightBytes;
        if (bInPlace) {
          CopyInPlace(bytes, sIn);
          std::this_thread::sleep_for(std::chrono::milliseconds(2));  // most reads find it whole
        } else {
          const std::string sNext = folder / "next.wav";
          WriteBytes(sNext, bytes);
          std::rename(sNext.c_str(), sIn.c_str());
        }
      }
    });
    for (int iRead = 0; iRead < 300; ++iRead) {
      PlanarSound sound;
      SoundFileReader::ReadFailure failure;
      const bool bRead =
          SoundFileReader::Read(sIn.c_str(), SoundFileReader::kAllChannels, sound, nullptr, failure,
                                SoundFileReader::kMaxFrames, 1000);
      if (!bInPlace) {
        ASSERT_TRUE(bRead) << failure.sText;
        ASSERT_EQ(sound.Frames(), kFrames);
      }
      if (bRead) {
        ASSERT_TRUE(IsStartOf(sound, two) || IsStartOf(sound, eight)) << sound.Channels() << " channels";
      } else {
        ASSERT_FALSE(failure.sText.empty());
      }
    }
    bDone = true;
    replacer.join();
  }
}
