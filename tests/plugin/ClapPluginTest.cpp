// The built CLAP modules, loaded as a host loads them, against the core's stream for the same settings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "plugin/PluginParameters.h"
#include "rhythm/RhythmParameters.h"
#include "tests/plugin/ClapHost.h"
#include "tests/plugin/StreamReference.h"
#include "tests/rhythm/AllocationCount.h"

namespace {

using namespace streamreference;

constexpr int kMaxBlock = 1024;
const int kBlocks[] = {1, 17, 64, 300, 1024, 5, 513, 128};  // the host's block sizes, in turn

std::string ModulePath(int nChannels) { return nChannels == 1 ? TAMBOREL_CLAP_MONO : TAMBOREL_CLAP_STEREO; }

std::vector<std::pair<clap_id, double>> ClapSettings(int iKind) {
  std::vector<std::pair<clap_id, double>> settings;
  for (const auto& [i, value] : Settings(iKind)) settings.emplace_back(i, value);
  return settings;
}

struct PluginRun {
  std::vector<std::vector<float>> out;
  unsigned iLatency = 0;
  long long nActivationAllocations = 0, nProcessAllocations = 0;
};

PluginRun RunPlugin(int nChannels, int iKind, const std::vector<std::vector<float>>& in) {
  PluginRun run;
  ClapHost host(ModulePath(nChannels));
  EXPECT_TRUE(host.SetParameters(ClapSettings(iKind))) << host.Error();
  const long long nBefore = AllocationCount();
  EXPECT_TRUE(host.Activate(kFs, kMaxBlock)) << host.Error();
  run.nActivationAllocations = AllocationCount() - nBefore;
  run.iLatency = host.Latency();

  run.out.assign(nChannels, std::vector<float>(kFrames, -99.0f));
  std::vector<std::vector<float>> inCopy = in;  // the host's buffers are not const
  std::vector<float*> pIn(nChannels), pOut(nChannels);
  const long long nStart = AllocationCount();
  for (int i = 0, iBlock = 0; i < kFrames; ++iBlock) {
    const int n = std::min(kBlocks[iBlock % std::size(kBlocks)], kFrames - i);
    for (int ch = 0; ch < nChannels; ++ch) {
      pIn[ch] = inCopy[ch].data() + i;
      pOut[ch] = run.out[ch].data() + i;
    }
    if (!host.Process(pIn, pOut, n)) {
      ADD_FAILURE() << "process failed at frame " << i;
      break;
    }
    i += n;
  }
  run.nProcessAllocations = AllocationCount() - nStart;
  EXPECT_EQ(host.Error(), "");
  return run;
}

class ClapPlugin : public testing::TestWithParam<std::pair<int, int>> {};

// Every kind, both forms: the output is silence for the reported latency, then the stream's values,
// sample for sample, whatever the block sizes; nothing is allocated once active.
TEST_P(ClapPlugin, OutputIsTheStreamDelayedByItsLatency) {
  const auto [nChannels, iKind] = GetParam();
  const auto in = Input(nChannels);
  int iLatency = -1;
  const auto expected = Expected(in, iKind, iLatency);
  const PluginRun run = RunPlugin(nChannels, iKind, in);
  ASSERT_EQ(run.iLatency, static_cast<unsigned>(iLatency));
  if (iKind == rkDetonation || iKind == rkFrequency) {
    EXPECT_GT(iLatency, 0);
  }

  for (int ch = 0; ch < nChannels; ++ch) {
    int iFirstWrong = -1;
    EXPECT_EQ(CountWrong(run.out[ch], expected[ch], iLatency, iFirstWrong), 0) << "channel " << ch << ", first at frame " << iFirstWrong;
  }
  // The stream's output is not a copy of its input: the rhythm is there.
  EXPECT_NE(expected[0], std::vector<float>(in[0].begin(), in[0].begin() + expected[0].size()));

  if (AllocationsCounted()) {
    EXPECT_GT(run.nActivationAllocations, 0) << "the counter does not see the module's allocations";
    EXPECT_EQ(run.nProcessAllocations, 0);
  }
}

std::vector<std::pair<int, int>> Cases() {
  std::vector<std::pair<int, int>> cases;
  for (int nChannels : {1, 2})
    for (int iKind = rkAmplitude; iKind <= rkAmpFreq; ++iKind) cases.emplace_back(nChannels, iKind);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(FormsAndKinds, ClapPlugin, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                           return std::string(info.param.first == 1 ? "Mono" : "Stereo") + "Kind" +
                                  std::to_string(info.param.second);
                         });

// Two sessions with the same settings and seed give the same samples; another seed gives others.
TEST(ClapPluginDeterminism, SameSeedSameSamples) {
  const auto in = Input(2);
  const PluginRun a = RunPlugin(2, rkAmpDet, in);
  const PluginRun b = RunPlugin(2, rkAmpDet, in);
  EXPECT_EQ(a.out, b.out);
}

// Two instances of one module, their blocks interleaved: each draws from the module's one random source
// in turn, and each still gives the stream's values, as if alone.
TEST(ClapPluginInstances, InterleavedInstancesDoNotShareTheirDraws) {
  const auto in = Input(1);
  int iLatency = -1;
  const auto expected = Expected(in, rkAmpDet, iLatency);
  ClapHost a(ModulePath(1)), b(ModulePath(1));
  std::vector<std::vector<float>> outA(1, std::vector<float>(kFrames)), outB = outA, inCopy = in;
  for (ClapHost* pHost : {&a, &b}) {
    ASSERT_TRUE(pHost->SetParameters(ClapSettings(rkAmpDet))) << pHost->Error();
    ASSERT_TRUE(pHost->Activate(kFs, kMaxBlock)) << pHost->Error();
  }
  for (int i = 0, iBlock = 0; i < kFrames; ++iBlock) {
    const int n = std::min(kBlocks[iBlock % std::size(kBlocks)], kFrames - i);
    std::vector<float*> pIn{inCopy[0].data() + i}, pOutA{outA[0].data() + i}, pOutB{outB[0].data() + i};
    ASSERT_TRUE(a.Process(pIn, pOutA, n));
    ASSERT_TRUE(b.Process(pIn, pOutB, n));
    i += n;
  }
  int iFirst = -1;
  EXPECT_EQ(CountWrong(outA[0], expected[0], iLatency, iFirst), 0) << "first instance, first at frame " << iFirst;
  EXPECT_EQ(CountWrong(outB[0], expected[0], iLatency, iFirst), 0) << "second instance, first at frame " << iFirst;
}

// The module describes itself: one plugin per module, the ids and the parameters by their names.
TEST(ClapPluginDescription, FactoryListsThePluginWithItsParameters) {
  for (int nChannels : {1, 2}) {
    ClapHost host(ModulePath(nChannels));
    ASSERT_EQ(host.Error(), "");
    EXPECT_EQ(std::string(host.Descriptor()->id), nChannels == 1 ? "org.tamborel.rhythm-mono" : "org.tamborel.rhythm-stereo");
    std::vector<std::string> names;
    for (const PluginParameterInfo& info : kPluginParameters) names.emplace_back(info.pszName);
    EXPECT_EQ(host.ParameterNames(), names);
  }
}

}  // namespace
