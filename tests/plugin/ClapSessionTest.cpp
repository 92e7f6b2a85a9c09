// Sessions in the built CLAP module: settings changed while it plays, the envelope as saved state, and the
// host's tempo and transport; each against the core's stream.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "block/Block.h"
#include "cli/RhythmPreset.h"
#include "plugin/PluginParameters.h"
#include "plugin/TransportFollower.h"
#include "rhythm/RhythmParameters.h"
#include "rhythm/SeamlessCo.h"
#include "tests/plugin/ClapHost.h"
#include "tests/plugin/StreamReference.h"
#include "tests/plugin/SyncedSession.h"
#include "tests/rhythm/AllocationCount.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace streamreference;
using Changes = std::vector<std::pair<clap_id, double>>;

constexpr int kMaxBlock = 1024;
const int kBlocks[] = {64, 300, 17, 512, 128, 1024, 5};

Changes Clap(const std::vector<std::pair<unsigned, double>>& values) { return Changes(values.begin(), values.end()); }

// One channel's run through a host, block by block.
struct HostRun {
  explicit HostRun(const std::vector<float>& input) : in(input), out(input.size(), -99.0f) {}
  bool Block(ClapHost& host, int iAt, int n, const Changes& changes = {},
             const clap_event_transport_t* pTransport = nullptr) {
    pIn[0] = in.data() + iAt;
    pOut[0] = out.data() + iAt;
    return host.Process(pIn, pOut, n, changes, pTransport);
  }
  std::vector<float> in, out;
  std::vector<float*> pIn{nullptr}, pOut{nullptr};  // made once: a block allocates nothing here
};

// A setting changed while playing: nothing is allocated on the audio thread, the blocks before the new
// engine is ready are the old stream's, and from the first block after it the output is a fresh stream
// with the new settings (seeded anew, its own latency of silence first).
TEST(ClapSession, ChangedSettingsTakeOverAtABlockWithoutAllocating) {
  const int nFrames = 48000, iChangeFrom = 4800;
  const auto in = Input(1, nFrames);
  StreamSettings before, after;
  after.iKind = rkFrequency;  // another latency, another modulator
  after.fPeriod = 0.08f;
  after.fSeed = 4321;
  after.iShape = 3;
  ClapHost host(TAMBOREL_CLAP_MONO);
  ASSERT_TRUE(host.SetParameters(Clap(HostValues(before)))) << host.Error();
  ASSERT_TRUE(host.Activate(kFs, kMaxBlock)) << host.Error();
  const Changes change = Clap(HostValues(after)), none;

  HostRun run(in[0]);
  std::vector<int> starts;
  starts.reserve(nFrames);
  int iChange = -1;
  const long long nBefore = ThreadAllocationCount();
  for (int i = 0, iBlock = 0; i < nFrames; ++iBlock) {
    const int n = std::min(kBlocks[iBlock % std::size(kBlocks)], nFrames - i);
    const bool bChange = iChange < 0 && i >= iChangeFrom;
    if (bChange) iChange = i;
    ASSERT_TRUE(run.Block(host, i, n, bChange ? change : none)) << i;
    starts.push_back(i);
    i += n;
    if (iChange >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the builder's turn
  }
  if (AllocationsCounted()) {
    EXPECT_EQ(ThreadAllocationCount() - nBefore, 0);
  }

  int iOldLatency = 0, iNewLatency = 0, iFirst = -1;
  const auto old = PluginOutput(in, before, 0, iOldLatency)[0];
  int iTakeOver = -1;
  for (int iStart : starts)
    if (iStart >= iChange && CountDiffering(run.out, old, iStart, iStart + 1, 0, iFirst) > 0) {
      iTakeOver = iStart;
      break;
    }
  ASSERT_GE(iTakeOver, iChange) << "the new settings never took over";
  ASSERT_LT(iTakeOver, nFrames / 2) << "the new settings took too long to take over for this test";
  EXPECT_EQ(CountDiffering(run.out, old, 0, iTakeOver, 0, iFirst), 0) << "first at " << iFirst;
  const auto fresh = PluginOutput(in, after, iTakeOver, iNewLatency)[0];
  EXPECT_EQ(CountDiffering(run.out, fresh, iTakeOver, nFrames, iTakeOver, iFirst), 0) << "first at " << iFirst;
  EXPECT_NE(iNewLatency, iOldLatency);
  EXPECT_EQ(host.Latency(), static_cast<unsigned>(iNewLatency));
}

// The plugin's state as DPF's CLAP wrapper reads it: states first, then parameters.
std::string StateWithFile(const std::string& sFile) {
  return std::string("__dpf_state_begin__") + '\0' + "envelope_file" + '\0' + sFile + '\0' + "__dpf_state_end__" +
         '\0' + '\xfe';
}

std::vector<double> Points(double dShift) {
  std::vector<double> points(370);
  for (int i = 0; i < 370; ++i) points[i] = 0.5 + 0.45 * std::sin(3 * 2 * M_PI * i / 369 + dShift);
  return points;
}

// Plays 12000 frames of a fresh session whose envelope comes from the files given, in turn, with the shape
// "from file".
std::vector<float> PlayWithFiles(const std::vector<std::string>& files, std::string* pSaved = nullptr) {
  const auto in = Input(1, 12000);
  StreamSettings s;
  s.iShape = kShapeFromFile;
  ClapHost host(TAMBOREL_CLAP_MONO);
  EXPECT_TRUE(host.SetParameters(Clap(HostValues(s)))) << host.Error();
  for (const std::string& sFile : files) EXPECT_TRUE(host.LoadState(StateWithFile(sFile)));
  if (pSaved) {
    EXPECT_TRUE(host.SaveState(*pSaved));
  }
  EXPECT_TRUE(host.Activate(kFs, kMaxBlock)) << host.Error();
  HostRun run(in[0]);
  for (int i = 0; i < 12000; i += 600) EXPECT_TRUE(run.Block(host, i, 600));
  return run.out;
}

std::vector<float> WithPoints(const std::vector<double>& points) {
  StreamSettings s;
  s.iShape = kShapeFromFile;
  s.points = points;
  int iLatency = 0;
  return PluginOutput(Input(1, 12000), s, 0, iLatency)[0];
}

// A preset that tamborel-cli --write-preset writes and a block file as the window saves it both set the
// envelope; a file that holds none leaves the one in place, whatever is wrong with it.
TEST(ClapSession, EnvelopeFilesSetTheEnvelopeAndBadOnesLeaveIt) {
  TempFolder folder;
  RhythmSettings settings;
  settings.envelope = Points(0.3);
  const std::string sPreset = folder / "shape.json", sEnv = folder / "shape.env";
  std::ofstream(sPreset) << PresetText(settings);
  Block block(40);
  for (int i = 0; i < 40; ++i) block[i] = std::fabs(std::sin(0.2 * i)) * 3 - 1;
  ASSERT_TRUE(block.Save(sEnv.c_str()));
  SeamlessCo imported(369, 0.5);
  ASSERT_TRUE(imported.ImportWithCause(sEnv.c_str()));
  const std::vector<double> envPoints(imported.Data(), imported.Data() + 370);

  const std::string sText = folder / "text.json", sNoEnvelope = folder / "none.json", sFlat = folder / "flat.env";
  std::ofstream(sText) << "not a preset";
  std::ofstream(sNoEnvelope) << "{\"tamborel_preset\": 1, \"kind\": \"Amplitude\"}";
  Block flat(10);
  ASSERT_TRUE(flat.Save(sFlat.c_str()));

  const std::vector<float> fromPreset = WithPoints(settings.envelope);
  EXPECT_EQ(PlayWithFiles({sPreset}), fromPreset);
  EXPECT_EQ(PlayWithFiles({sEnv}), WithPoints(envPoints));
  EXPECT_NE(fromPreset, WithPoints(envPoints));
  for (const std::string& sBad : {folder / "missing.env", sText, sNoEnvelope, sFlat, folder / ""}) {
    SCOPED_TRACE(sBad);
    EXPECT_EQ(PlayWithFiles({sPreset, sBad}), fromPreset);
  }
}

// The envelope is saved with the session and restored from it, even when its file is gone since.
TEST(ClapSession, EnvelopeIsSavedAndRestoredWithTheSession) {
  TempFolder folder;
  RhythmSettings settings;
  settings.envelope = Points(1.1);
  const std::string sPreset = folder / "shape.json";
  std::ofstream(sPreset) << PresetText(settings);
  std::string sSaved;
  const std::vector<float> first = PlayWithFiles({sPreset}, &sSaved);
  EXPECT_EQ(first, WithPoints(settings.envelope));
  std::remove(sPreset.c_str());

  ClapHost host(TAMBOREL_CLAP_MONO);
  ASSERT_TRUE(host.LoadState(sSaved));  // the parameters come with it, the shape "from file" among them
  ASSERT_TRUE(host.Activate(kFs, kMaxBlock)) << host.Error();
  HostRun run(Input(1, 12000)[0]);
  for (int i = 0; i < 12000; i += 600) ASSERT_TRUE(run.Block(host, i, 600));
  EXPECT_EQ(run.out, first);
}

// The host's transport, block by block.
clap_event_transport_t Transport(bool bPlaying, double dBeats, double dBpm) {
  clap_event_transport_t t{};
  t.header = {sizeof t, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
  t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE |
            (bPlaying ? CLAP_TRANSPORT_IS_PLAYING : 0);
  t.song_pos_beats = static_cast<clap_beattime>(std::llround(dBeats * CLAP_BEATTIME_FACTOR));
  t.tempo = dBpm;
  t.tsig_num = 4;
  t.tsig_denom = 4;
  return t;
}

using syncedsession::BeatsAt;
using syncedsession::BpmAt;
using syncedsession::kEighth;
using syncedsession::kLoopAt;
using syncedsession::kPlayAt;
using syncedsession::kSyncBlock;
using syncedsession::kTempoAt;

// A synced session: stopped, played from mid-bar, a change of tempo, a loop back to the start. A change of
// settings, when given, is sent with the block at iChangeAt; the blocks after it leave the builder time.
std::vector<float> PlaySynced(int iKind, const std::vector<float>& in, const Changes& change = {}, int iChangeAt = -1) {
  StreamSettings s;
  s.iKind = iKind;
  auto values = Clap(HostValues(s));
  values[ppSync].second = 1;
  values[ppNote].second = kEighth;
  ClapHost host(TAMBOREL_CLAP_MONO);
  EXPECT_TRUE(host.SetParameters(values)) << host.Error();
  EXPECT_TRUE(host.Activate(kFs, kMaxBlock)) << host.Error();
  HostRun run(in);
  const Changes none;
  for (int i = 0; i + kSyncBlock <= static_cast<int>(in.size()); i += kSyncBlock) {
    const clap_event_transport_t t = Transport(i >= kPlayAt, BeatsAt(i), BpmAt(i));
    EXPECT_TRUE(run.Block(host, i, kSyncBlock, i == iChangeAt ? change : none, &t));
    if (iChangeAt >= 0 && i >= iChangeAt) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return run.out;
}

// Synced, the stream starts over with the seed when the transport starts, its periods laid on the bar's
// grid (the first begun part of an eighth ago), follows the tempo from the next period on, and starts
// over alike after the loop: the same samples each time through, and in every run of the session.
TEST(ClapSession, SyncFollowsTheTransportAndTheTempo) {
  for (int iKind : {rkAmplitude, rkAmpDet}) {
    SCOPED_TRACE(iKind);
    const int nFrames = kLoopAt + (kLoopAt - kPlayAt);
    std::vector<float> in = Input(1, nFrames)[0];
    std::copy(in.begin() + kPlayAt, in.begin() + kLoopAt, in.begin() + kLoopAt);  // the loop plays it again
    const std::vector<float> out = PlaySynced(iKind, in);

    StreamSettings free;
    free.iKind = iKind;
    free.bGrid = true;
    free.fPeriod = static_cast<float>(NoteSeconds(kEighth, 120));
    StreamSettings played = free;
    played.dElapsed = std::fmod(1.375 / 4, 0.125) * 2;  // 1.375 beats into the bar, in seconds at 120
    played.periodChanges = {{kTempoAt - kPlayAt, static_cast<float>(NoteSeconds(kEighth, 90))}};
    int iLatency = 0, iFirst = -1;
    const std::vector<std::vector<float>> in1{in};
    const auto stopped = PluginOutput(in1, free, 0, iLatency)[0];
    EXPECT_EQ(CountDiffering(out, stopped, 0, kPlayAt, 0, iFirst), 0) << "first at " << iFirst;
    const auto playing = PluginOutput(in1, played, kPlayAt, iLatency)[0];
    EXPECT_EQ(CountDiffering(out, playing, kPlayAt, kLoopAt, kPlayAt, iFirst), 0) << "first at " << iFirst;
    EXPECT_EQ(CountDiffering(out, playing, kLoopAt, nFrames, kLoopAt, iFirst), 0) << "first at " << iFirst;
    // Not the free-running stream, nor one that ignores the tempo or starts on the grid's place.
    StreamSettings steady = played;
    steady.periodChanges.clear();
    StreamSettings unaligned = played;
    unaligned.dElapsed = 0;
    EXPECT_GT(CountDiffering(out, stopped, kPlayAt, kLoopAt, 0, iFirst), 0);
    EXPECT_GT(CountDiffering(out, PluginOutput(in1, steady, kPlayAt, iLatency)[0], kPlayAt, kLoopAt, kPlayAt, iFirst), 0);
    EXPECT_GT(CountDiffering(out, PluginOutput(in1, unaligned, kPlayAt, iLatency)[0], kPlayAt, kLoopAt, kPlayAt, iFirst), 0);
    EXPECT_EQ(PlaySynced(iKind, in), out);
  }
}

// A setting changed while a synced session plays: the new engine starts from its seed on the host's grid
// at the block it takes over, part-way into an eighth as the position is there.
TEST(ClapSession, ChangeWhileSyncedStartsOnTheGrid) {
  const int nFrames = kTempoAt;  // before the tempo changes
  const std::vector<float> in = Input(1, nFrames)[0];
  const int iChangeAt = kPlayAt + 8 * kSyncBlock;
  StreamSettings played;
  played.iKind = rkAmpDet;
  played.bGrid = true;
  played.fPeriod = static_cast<float>(NoteSeconds(kEighth, 120));
  played.dElapsed = std::fmod(1.375 / 4, 0.125) * 2;
  StreamSettings changed = played;
  changed.fSeed = 999;
  auto change = Clap(HostValues(changed));
  change[ppSync].second = 1;
  change[ppNote].second = kEighth;
  const std::vector<float> out = PlaySynced(rkAmpDet, in, change, iChangeAt);

  int iLatency = 0, iFirst = -1;
  const std::vector<std::vector<float>> in1{in};
  const auto before = PluginOutput(in1, played, kPlayAt, iLatency)[0];
  int iTakeOver = -1;
  for (int i = iChangeAt; i < nFrames && iTakeOver < 0; i += kSyncBlock)
    if (CountDiffering(out, before, i, i + kSyncBlock, kPlayAt, iFirst) > 0) iTakeOver = i;
  ASSERT_GE(iTakeOver, iChangeAt) << "the change never took over";
  ASSERT_LT(iTakeOver, nFrames - 40 * kSyncBlock / 2) << "the change took too long to take over for this test";
  EXPECT_EQ(CountDiffering(out, before, kPlayAt, iTakeOver, kPlayAt, iFirst), 0) << "first at " << iFirst;

  // Where the host's grid stands at that block, as the plugin reads the position DPF gives it.
  const auto position = static_cast<std::int64_t>(std::llround(BeatsAt(iTakeOver) * CLAP_BEATTIME_FACTOR));
  HostTime t;
  t.bBars = true;
  t.dBarBeats = static_cast<double>((position >> 31) % 4) +
                static_cast<double>(position & 0x7fffffff) / CLAP_BEATTIME_FACTOR * 1920.0 / 1920.0;
  changed.dElapsed = TransportFollower::Elapsed(t, kEighth);
  EXPECT_GT(changed.dElapsed, 0);
  const auto after = PluginOutput(in1, changed, iTakeOver, iLatency)[0];
  EXPECT_EQ(CountDiffering(out, after, iTakeOver, nFrames, iTakeOver, iFirst), 0) << "first at " << iFirst;
}

// Settings the command line refuses: a modulator band-pass at the Nyquist frequency (16 kHz at 32 kHz)
// cannot be made. Changed to it while playing, the engine in place plays on, as if nothing had changed,
// also after the host activates the plugin again; a later change that can be made takes over. A session
// that starts with it is silent, never another kind.
TEST(ClapSession, SettingsTheCommandRefusesChangeNothing) {
  constexpr double kLowFs = 32000;
  constexpr int nFrames = 32000, kBlock = 256;
  StreamSettings s;
  s.iKind = rkAmpFreq;
  const Changes good = Clap(HostValues(s)), none;
  const Changes nyquist = {{ppModFreq, kLowFs / 2}}, another = {{ppModFreq, 500}};
  const std::vector<float> in = Input(1, nFrames)[0];
  // Plays the session, the changes sent at their frames, the plugin activated again at iReactivate.
  const auto play = [&](const Changes& start, const std::vector<std::pair<int, Changes>>& changes, int iReactivate) {
    ClapHost host(TAMBOREL_CLAP_MONO);
    EXPECT_TRUE(host.SetParameters(start)) << host.Error();
    EXPECT_TRUE(host.Activate(kLowFs, kMaxBlock)) << host.Error();
    HostRun run(in);
    for (int i = 0; i < nFrames; i += kBlock) {
      if (i == iReactivate) {
        host.Deactivate();
        EXPECT_TRUE(host.Activate(kLowFs, kMaxBlock)) << host.Error();
      }
      const Changes* pChange = &none;
      for (const auto& [iAt, change] : changes)
        if (iAt == i) pChange = &change;
      EXPECT_TRUE(run.Block(host, i, kBlock, *pChange));
      if (!changes.empty() && i >= changes[0].first) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return run.out;
  };
  const std::vector<float> steady = play(good, {}, -1);
  EXPECT_NE(steady, std::vector<float>(nFrames, 0.0f));
  EXPECT_EQ(play(good, {{20 * kBlock, nyquist}}, -1), steady);
  // Activated again with the refused settings: the engine in place starts over, as a new one would.
  std::vector<float> restarted = play(good, {{20 * kBlock, nyquist}}, 60 * kBlock);
  const std::vector<float> fresh = play(good, {}, 60 * kBlock);
  EXPECT_EQ(restarted, fresh);
  EXPECT_NE(fresh, steady);
  EXPECT_NE(play(good, {{20 * kBlock, nyquist}, {40 * kBlock, another}}, -1), steady);
  Changes refused = good;
  refused[ppModFreq].second = kLowFs / 2;
  EXPECT_EQ(play(refused, {}, -1), std::vector<float>(nFrames, 0.0f));
}

}  // namespace
