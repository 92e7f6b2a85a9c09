// Sessions in the built VST3 module, driven as a host drives its processor: parameter changes in the
// process data, the component's state, the process context's tempo and position; each against the
// core's stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/PluginParameters.h"
#include "rhythm/RhythmParameters.h"
#include "tests/plugin/StreamReference.h"
#include "tests/plugin/SyncedSession.h"
#include "tests/plugin/Vst3Host.h"

namespace {

using namespace streamreference;
using Values = std::vector<std::pair<unsigned, double>>;

std::string Module() {
  return std::string(TAMBOREL_VST3_DIR) + "/tamborel-mono.vst3/Contents/" + TAMBOREL_VST3_ARCH +
         "-linux/tamborel-mono.so";
}

// Plays in through the host from its first frame, in blocks of varying size.
std::vector<float> Play(Vst3Host& host, const std::vector<float>& in) {
  std::vector<float> input(in), out(in.size(), -99.0f);
  const int blocks[] = {512, 3, 1024, 100};
  for (int i = 0, iBlock = 0; i < static_cast<int>(in.size()); ++iBlock) {
    const int n = std::min(blocks[iBlock % 4], static_cast<int>(in.size()) - i);
    EXPECT_TRUE(host.Process({input.data() + i}, {out.data() + i}, n)) << host.Error();
    i += n;
  }
  return out;
}

// Hands the values to the processor in a block's parameter changes, then activates it again so that the
// engine for them is made before the first frame that counts.
void Send(Vst3Host& host, const Values& values) {
  std::vector<float> scratch(64);
  ASSERT_TRUE(host.SetActive(true));
  ASSERT_TRUE(host.Process({scratch.data()}, {scratch.data()}, 64, values)) << host.Error();
  ASSERT_TRUE(host.SetActive(false));
  ASSERT_TRUE(host.SetActive(true));
}

// Parameters sent in the process data reach the stream as the plugin receives them (normalised by the
// host, made plain again by the framework); the component's state carries them to another instance,
// which plays the same samples.
TEST(Vst3Session, ParameterChangesAndStateReachTheStream) {
  StreamSettings sent;
  sent.iKind = rkAmpFreq;
  sent.fPeriod = 0.07f;
  sent.iShape = 4;
  const Values values = HostValues(sent);
  StreamSettings received = sent;
  received.fPeriod = Vst3Host::Received(ppPeriod, sent.fPeriod);
  received.fMaxDelayMs = Vst3Host::Received(ppMaxDelay, sent.fMaxDelayMs);
  received.fTimeDevPct = Vst3Host::Received(ppTimeDev, sent.fTimeDevPct);
  received.fMagnDevPct = Vst3Host::Received(ppMagnDev, sent.fMagnDevPct);
  received.fModFreq = Vst3Host::Received(ppModFreq, sent.fModFreq);
  received.fModBand = Vst3Host::Received(ppModBand, sent.fModBand);
  received.fSeed = Vst3Host::Received(ppSeed, sent.fSeed);
  received.fGainDb = Vst3Host::Received(ppGain, sent.fGainDb);
  ASSERT_EQ(received.fSeed, sent.fSeed);

  const auto in = Input(1);
  int iLatency = 0, iFirst = -1;
  const std::vector<float> expected = PluginOutput(in, received, 0, iLatency)[0];
  Vst3Host first(Module(), kFs, 1024);
  ASSERT_EQ(first.Error(), "");
  Send(first, values);
  const std::vector<float> out = Play(first, in[0]);
  EXPECT_EQ(CountDiffering(out, expected, 0, kFrames, 0, iFirst), 0) << "first at " << iFirst;
  EXPECT_EQ(first.Latency(), static_cast<unsigned>(iLatency));
  std::string sState;
  ASSERT_TRUE(first.SaveState(sState));

  Vst3Host second(Module(), kFs, 1024);
  ASSERT_TRUE(second.LoadState(sState));
  ASSERT_TRUE(second.SetActive(true));
  EXPECT_EQ(Play(second, in[0]), out);
  EXPECT_EQ(second.Latency(), static_cast<unsigned>(iLatency));
}

// The synced session, the transport in the process context: the same samples as the other formats give,
// the stream's, in every run.
std::vector<float> PlaySynced(int iKind, const std::vector<float>& in) {
  using namespace syncedsession;
  Vst3Host host(Module(), kFs, 1024);
  EXPECT_EQ(host.Error(), "");
  Values values = Settings(iKind);
  values[ppSync].second = 1;
  values[ppNote].second = kEighth;
  Send(host, values);
  std::vector<float> input(in), out(in.size(), -99.0f);
  for (int i = 0; i + kSyncBlock <= static_cast<int>(in.size()); i += kSyncBlock) {
    v3_process_context context{};
    const bool bPlaying = i >= kPlayAt;
    context.state = V3_PROCESS_CTX_PROJECT_TIME_VALID | V3_PROCESS_CTX_TEMPO_VALID | V3_PROCESS_CTX_TIME_SIG_VALID |
                    (bPlaying ? V3_PROCESS_CTX_PLAYING : 0);
    context.sample_rate = kFs;
    context.project_time_in_samples = bPlaying ? 96000 + (i >= kLoopAt ? i - kLoopAt : i - kPlayAt) : 0;
    context.project_time_quarters = BeatsAt(i);
    context.bpm = BpmAt(i);
    context.time_sig_numerator = 4;
    context.time_sig_denom = 4;
    EXPECT_TRUE(host.Process({input.data() + i}, {out.data() + i}, kSyncBlock, {}, &context)) << host.Error();
  }
  return out;
}

TEST(Vst3Session, SyncFollowsTheProcessContext) {
  for (const auto& [i, value] : Settings(rkAmplitude)) ASSERT_EQ(Vst3Host::Received(i, value), static_cast<float>(value)) << i;
  const std::vector<float> in = syncedsession::Input();
  for (int iKind : {rkAmplitude, rkAmpDet}) {
    SCOPED_TRACE(iKind);
    const std::vector<float> out = PlaySynced(iKind, in);
    int iFirst = -1;
    EXPECT_EQ(CountDiffering(out, syncedsession::Expected(iKind, in), 0, syncedsession::kFrames, 0, iFirst), 0)
        << "first at " << iFirst;
    EXPECT_EQ(PlaySynced(iKind, in), out);
  }
}

}  // namespace
