// The LV2 bundles run headless by lv2file over float WAV files, against the core's stream.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plugin/PluginParameters.h"
#include "rhythm/RhythmParameters.h"
#include "tests/plugin/StreamReference.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace streamreference;

// Interleaves the planar channels into one buffer, as sf_writef_float expects. The sample index
// isn't checked, so each channel must hold at least kFrames samples. A file that can't be opened,
// a short write or a failed close gives false.
bool WriteFloatWav(const std::string& sPath, const std::vector<std::vector<float>>& channels) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(kFs);
  info.channels = static_cast<int>(channels.size());
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(sPath.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  std::vector<float> frames;
  // Frame by frame, then channel by channel: in stereo, sample i of channel ch lands at 2 * i +
  // ch, so frame 3 of the right channel is element 7.
  for (int i = 0; i < kFrames; ++i)
    for (const auto& channel : channels) frames.push_back(channel[i]);
  const bool bOk = sf_writef_float(file, frames.data(), kFrames) == kFrames;
  // The close comes first in the expression so that the file is closed even after a short write.
  return sf_close(file) == 0 && bOk;
}

// The inverse of WriteFloatWav, with the channel count and length taken from the file's header. A
// file that can't be opened gives no channels and leaves iFormat alone, so the caller's check of
// the channel count fails.
std::vector<std::vector<float>> ReadWav(const std::string& sPath, int& iFormat) {
  SF_INFO info{};
  SNDFILE* file = sf_open(sPath.c_str(), SFM_READ, &info);
  if (!file) return {};
  iFormat = info.format;
  std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);
  std::vector<std::vector<float>> channels(info.channels, std::vector<float>(info.frames));
  for (sf_count_t i = 0; i < info.frames; ++i)
    for (int ch = 0; ch < info.channels; ++ch) channels[ch][i] = frames[i * info.channels + ch];
  return channels;
}

// A file that can't be opened reads as empty text, so the failure message that quotes the log can
// still be built.
std::string ReadText(const std::string& sPath) {
  std::ifstream file(sPath);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class Lv2File : public testing::TestWithParam<std::pair<int, int>> {};

// Every kind, both forms, in lv2file's own blocks: silence for the reported latency (lv2file does not
// compensate it), then the stream's values sample for sample.
TEST_P(Lv2File, OutputIsTheStreamDelayedByItsLatency) {
  if (std::string(TAMBOREL_LV2FILE).empty()) GTEST_SKIP() << "lv2file not found (Debian's lv2file)";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "lv2file is not built with the sanitizers, so it cannot load the sanitized bundles";
#endif
  const auto [nChannels, iKind] = GetParam();
  TempFolder folder;
  const auto in = Input(nChannels);
  ASSERT_TRUE(WriteFloatWav(folder / "in.wav", in));

  // The shell sees LV2_PATH for this one command only, and the single quotes keep paths with
  // spaces in one piece.
  std::string sCommand = std::string("LV2_PATH='") + TAMBOREL_LV2_DIR + "' '" + TAMBOREL_LV2FILE + "' --ignore-clipping";
  for (const auto& [i, value] : Settings(iKind))
    sCommand += std::string(" -p ") + kPluginParameters[i].pszSymbol + ":" + std::to_string(value);
  sCommand += " -i '" + folder / "in.wav" + "' -o '" + folder / "out.wav" + "' urn:tamborel:rhythm-" +
              (nChannels == 1 ? "mono" : "stereo") + " >'" + folder / "log.txt" + "' 2>&1";
  // The log has both of the command's output streams, so a nonzero exit shows what was printed.
  ASSERT_EQ(std::system(sCommand.c_str()), 0) << sCommand << "\n" << ReadText(folder / "log.txt");

  int iFormat = 0;
  const auto out = ReadWav(folder / "out.wav", iFormat);
  ASSERT_EQ(static_cast<int>(out.size()), nChannels);
  // The mask drops the container and keeps the sample encoding. Integer samples would be rounded
  // and could not match the stream value for value.
  ASSERT_EQ(iFormat & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
  int iLatency = -1;
  const auto expected = Expected(in, iKind, iLatency);
  for (int ch = 0; ch < nChannels; ++ch) {
    // The output is as long as the input although it starts late, so the stream's last iLatency
    // samples are not in it.
    ASSERT_EQ(static_cast<int>(out[ch].size()), kFrames);
    int iFirstWrong = -1;
    EXPECT_EQ(CountWrong(out[ch], expected[ch], iLatency, iFirstWrong), 0)
        << "channel " << ch << ", first at frame " << iFirstWrong;
  }
}

// Mono's cases come first, then stereo's. The loop counts from rkAmplitude through rkAmpFreq, so a
// kind numbered outside that range gets no case.
std::vector<std::pair<int, int>> Cases() {
  std::vector<std::pair<int, int>> cases;
  for (int nChannels : {1, 2})
    for (int iKind = rkAmplitude; iKind <= rkAmpFreq; ++iKind) cases.emplace_back(nChannels, iKind);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(FormsAndKinds, Lv2File, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                           // GoogleTest wants unique names of plain letters and digits: the pair
                           // {2, 3} becomes StereoKind3.
                           return std::string(info.param.first == 1 ? "Mono" : "Stereo") + "Kind" +
                                  std::to_string(info.param.second);
                         });

}  // namespace
