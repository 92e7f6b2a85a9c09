// The LV2 bundles run headless by the tests' own lilv host, against the core's stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/RhythmPreset.h"
#include "plugin/PluginParameters.h"
#include "rhythm/RhythmParameters.h"
#include "tests/plugin/Lv2Host.h"
#include "tests/plugin/StreamReference.h"
#include "tests/plugin/SyncedSession.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace streamreference;

const int kLv2Blocks[] = {512, 1, 300, 1024, 64, 7};

std::string Form(int nChannels) { return nChannels == 1 ? "mono" : "stereo"; }

struct Lv2Session {
  explicit Lv2Session(int nChannels, double dFs = kFs)
      : host(std::string(TAMBOREL_LV2_DIR) + "/tamborel-" + Form(nChannels) + ".lv2",
             "urn:tamborel:rhythm-" + Form(nChannels), dFs, 1024),
        silence(nChannels, std::vector<float>(1)) {}

  // DPF's LV2 wrapper hands the control ports' values (and the path's message) to the plugin in run();
  // an empty block delivers them, and activating again makes the engine for them before the first frame.
  void Deliver() {
    std::vector<const float*> in;
    std::vector<float*> out;
    for (auto& channel : silence) {
      in.push_back(channel.data());
      out.push_back(channel.data());
    }
    host.Activate();
    EXPECT_TRUE(host.Run(in, out, 0)) << host.Error();
    host.Deactivate();
    host.Activate();
  }

  // pLatencies: each block's first frame and the latency reported after it; while that is the first
  // block's, two milliseconds after each block, time for the builder as a real host's period leaves it.
  std::vector<std::vector<float>> Play(const std::vector<std::vector<float>>& in,
                                       std::vector<std::pair<int, float>>* pLatencies = nullptr) {
    const int nFrames = static_cast<int>(in[0].size());
    std::vector<std::vector<float>> out(in.size(), std::vector<float>(nFrames, -99.0f));
    for (int i = 0, iBlock = 0; i < nFrames; ++iBlock) {
      const int n = std::min(kLv2Blocks[iBlock % std::size(kLv2Blocks)], nFrames - i);
      std::vector<const float*> pIn;
      std::vector<float*> pOut;
      for (std::size_t ch = 0; ch < in.size(); ++ch) {
        pIn.push_back(in[ch].data() + i);
        pOut.push_back(out[ch].data() + i);
      }
      EXPECT_TRUE(host.Run(pIn, pOut, n)) << host.Error();
      if (pLatencies) {
        pLatencies->emplace_back(i, host.Output("lv2_latency"));
        if (pLatencies->back().second == pLatencies->front().second)
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      i += n;
    }
    return out;
  }

  Lv2Host host;
  std::vector<std::vector<float>> silence;
};

class Lv2Plugin : public testing::TestWithParam<std::pair<int, int>> {};

// Every kind, both forms: silence for the latency the port reports, then the stream's values.
TEST_P(Lv2Plugin, OutputIsTheStreamDelayedByItsLatency) {
  const auto [nChannels, iKind] = GetParam();
  Lv2Session session(nChannels);
  ASSERT_EQ(session.host.Error(), "");
  for (const auto& [i, value] : Settings(iKind))
    ASSERT_TRUE(session.host.SetControl(kPluginParameters[i].pszSymbol, static_cast<float>(value)));
  session.Deliver();
  const auto in = Input(nChannels);
  const auto out = session.Play(in);
  int iLatency = -1;
  const auto expected = Expected(in, iKind, iLatency);
  EXPECT_EQ(session.host.Output("lv2_latency"), static_cast<float>(iLatency));
  for (int ch = 0; ch < nChannels; ++ch) {
    int iFirstWrong = -1;
    EXPECT_EQ(CountWrong(out[ch], expected[ch], iLatency, iFirstWrong), 0)
        << "channel " << ch << ", first at frame " << iFirstWrong;
  }
}

std::vector<std::pair<int, int>> Cases() {
  std::vector<std::pair<int, int>> cases;
  for (int nChannels : {1, 2})
    for (int iKind = rkAmplitude; iKind <= rkAmpFreq; ++iKind) cases.emplace_back(nChannels, iKind);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(FormsAndKinds, Lv2Plugin, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                           return std::string(info.param.first == 1 ? "Mono" : "Stereo") + "Kind" +
                                  std::to_string(info.param.second);
                         });

// Without the empty block and the second activation: the control values come with the first block, and
// until the engine for them is ready the output is silence, never the defaults' stream (which an engine
// slower to make than the defaults' latency would let through); from the block it takes over (its
// latency reported) the output is the stream for the host's values, started at that block.
TEST(Lv2PluginStart, FirstBlockValuesPlayFromTheirFirstSample) {
  for (const float fPeriod : {kPeriod, 30.0f}) {  // an Amp+Freq modulator of 30 s takes a while
    SCOPED_TRACE(fPeriod);
    Lv2Session session(1);
    StreamSettings s;
    s.iKind = rkAmpFreq;
    s.fPeriod = fPeriod;
    for (const auto& [i, value] : HostValues(s))
      ASSERT_TRUE(session.host.SetControl(kPluginParameters[i].pszSymbol, static_cast<float>(value)));
    session.host.Activate();
    const int nFrames = 8 * kFrames;
    const auto in = Input(1, nFrames);
    std::vector<std::pair<int, float>> latencies;
    const std::vector<float> out = session.Play(in, &latencies)[0];
    int iLatency = 0, iFirst = -1;
    PluginOutput(in, s, 0, iLatency);  // the latency the host is to see
    int iStart = -1;
    for (const auto& [i, fLatency] : latencies)
      if (fLatency == static_cast<float>(iLatency)) {
        iStart = i;
        break;
      }
    ASSERT_GE(iStart, 0) << "the engine for the host's values never took over";
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + iStart, [](float f) { return f == 0; }));
    EXPECT_EQ(CountDiffering(out, PluginOutput(in, s, iStart, iLatency)[0], iStart, nFrames, iStart, iFirst), 0)
        << "first at " << iFirst;
  }
}

// The first block's settings refused (a modulator at the Nyquist frequency, 16 kHz at 32 kHz): silence,
// not the defaults the plugin was activated with.
TEST(Lv2PluginStart, RefusedFirstBlockValuesAreSilent) {
  Lv2Session session(1, 32000);
  StreamSettings s;
  s.iKind = rkFrequency;
  s.fModFreq = 16000;
  for (const auto& [i, value] : HostValues(s))
    ASSERT_TRUE(session.host.SetControl(kPluginParameters[i].pszSymbol, static_cast<float>(value)));
  session.host.Activate();
  std::vector<std::pair<int, float>> latencies;
  const std::vector<float> out = session.Play(Input(1), &latencies)[0];
  EXPECT_EQ(out, std::vector<float>(kFrames, 0.0f));
}

// The envelope file as LV2's path parameter (patch:Set of an atom:Path, read by the worker): a preset's
// envelope plays with the shape "from file"; a path to no envelope afterwards leaves it.
TEST(Lv2PluginState, PathParameterSetsTheEnvelope) {
  TempFolder folder;
  RhythmSettings settings;
  settings.envelope.resize(370);
  for (int i = 0; i < 370; ++i) settings.envelope[i] = 0.5 + 0.4 * std::cos(5 * 2 * M_PI * i / 369);
  const std::string sPreset = folder / "shape.json";
  std::ofstream(sPreset) << PresetText(settings);
  StreamSettings s;
  s.iShape = kShapeFromFile;
  s.points = settings.envelope;
  int iLatency = 0;
  const auto in = Input(1);
  const auto expected = PluginOutput(in, s, 0, iLatency);

  for (const bool bThenBad : {false, true}) {
    SCOPED_TRACE(bThenBad);
    Lv2Session session(1);
    for (const auto& [i, value] : HostValues(s))
      ASSERT_TRUE(session.host.SetControl(kPluginParameters[i].pszSymbol, static_cast<float>(value)));
    session.host.SetPath("urn:tamborel:rhythm-mono#envelope_file", sPreset);
    session.Deliver();
    if (bThenBad) {
      session.host.SetPath("urn:tamborel:rhythm-mono#envelope_file", folder / "missing.json");
      session.Deliver();
    }
    EXPECT_EQ(session.Play(in), expected);
  }
}

// The session's state, saved from one instance and restored into another: its controls and its envelope
// points, which play even though the file is gone by then.
TEST(Lv2PluginState, SessionKeepsTheEnvelope) {
  TempFolder folder;
  RhythmSettings settings;
  settings.envelope.resize(370);
  for (int i = 0; i < 370; ++i) settings.envelope[i] = 0.5 + 0.4 * std::sin(7 * 2 * M_PI * i / 369);
  const std::string sPreset = folder / "shape.json";
  std::ofstream(sPreset) << PresetText(settings);
  StreamSettings s;
  s.iKind = rkAmplitude;
  s.iShape = kShapeFromFile;
  s.points = settings.envelope;
  int iLatency = 0;
  const auto in = Input(1);
  const auto expected = PluginOutput(in, s, 0, iLatency);

  Lv2Session first(1);
  for (const auto& [i, value] : HostValues(s))
    ASSERT_TRUE(first.host.SetControl(kPluginParameters[i].pszSymbol, static_cast<float>(value)));
  first.host.SetPath("urn:tamborel:rhythm-mono#envelope_file", sPreset);
  first.Deliver();
  const std::shared_ptr<void> state = first.host.SaveState();
  ASSERT_TRUE(state);
  std::remove(sPreset.c_str());

  Lv2Session second(1);
  second.host.RestoreState(state);
  second.Deliver();
  EXPECT_EQ(second.Play(in), expected);
}

// The synced session through the LV2 module. The host sends the transport with every block, or, as many
// hosts do, only when it changes (stop, start, the tempo, the loop), leaving the rest to the plugin.
std::vector<float> PlaySynced(int iKind, const std::vector<float>& in, bool bEveryBlock) {
  using namespace syncedsession;
  Lv2Session session(1);
  for (const auto& [i, value] : Settings(iKind))
    EXPECT_TRUE(session.host.SetControl(kPluginParameters[i].pszSymbol, static_cast<float>(value)));
  session.host.SetControl("sync", 1);
  session.host.SetControl("note", kEighth);
  session.Deliver();
  std::vector<float> out(in.size(), -99.0f);
  const int iSecondTempoAt = kLoopAt + (kTempoAt - kPlayAt);
  for (int i = 0; i + kSyncBlock <= static_cast<int>(in.size()); i += kSyncBlock) {
    if (bEveryBlock || i == 0 || i == kPlayAt || i == kTempoAt || i == kLoopAt || i == iSecondTempoAt) {
      Lv2Host::Position position;
      const bool bPlaying = i >= kPlayAt;
      const double dBeats = BeatsAt(i);
      position.fSpeed = bPlaying ? 1.0f : 0.0f;
      position.fBpm = static_cast<float>(BpmAt(i));
      position.nBar = static_cast<long long>(std::floor(dBeats / 4));
      position.fBarBeat = static_cast<float>(dBeats - 4.0 * position.nBar);
      position.nFrame = bPlaying ? 96000 + (i >= kLoopAt ? i - kLoopAt : i - kPlayAt) : 0;
      session.host.SetPosition(position);
    }
    const float* pIn = in.data() + i;
    float* pOut = out.data() + i;
    EXPECT_TRUE(session.host.Run({pIn}, {pOut}, kSyncBlock)) << session.host.Error();
  }
  return out;
}

// Synced, the LV2 module follows time:Position as the other formats follow their hosts' transport: the
// stream starts over with the seed at transport start on the bar's grid, follows the tempo, starts over
// after the loop, and gives the same samples in every run.
TEST(Lv2PluginSync, FollowsTheTransport) {
  const std::vector<float> in = syncedsession::Input();
  for (int iKind : {rkAmplitude, rkAmpDet}) {
    const std::vector<float> expected = syncedsession::Expected(iKind, in);
    for (const bool bEveryBlock : {true, false}) {
      SCOPED_TRACE(testing::Message() << "kind " << iKind << (bEveryBlock ? ", every block" : ", on changes"));
      const std::vector<float> out = PlaySynced(iKind, in, bEveryBlock);
      int iFirst = -1;
      EXPECT_EQ(CountDiffering(out, expected, 0, syncedsession::kFrames, 0, iFirst), 0) << "first at " << iFirst;
      EXPECT_EQ(PlaySynced(iKind, in, bEveryBlock), out);
    }
  }
}

}  // namespace
