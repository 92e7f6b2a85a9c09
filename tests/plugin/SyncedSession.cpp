/*
 * Works out the tempo and position of one synced session at each block, and the output a plugin
 * should give for it. BeatsAt adds up the tempo that BpmAt reports, while Expected joins a
 * free-running stream with a second one begun at kPlayAt, whose values serve both passes of the
 * loop.
 */
#include "tests/plugin/SyncedSession.h"

#include <algorithm>
#include <cmath>

namespace syncedsession {

using namespace streamreference;

double BpmAt(int i) {
  const int iPlayed = i >= kLoopAt ? i - kLoopAt : i - kPlayAt;
  return i >= kPlayAt && iPlayed >= kTempoAt - kPlayAt ? 90 : 120;
}

double BeatsAt(int i) {
  if (i < kPlayAt) return 0;
  double dBeats = kStartBeats;
  // The sum starts again at kLoopAt, as the session does. A block at 120 adds 256 / 48000 * 2,
  // about 0.0107 beats.
  for (int j = i >= kLoopAt ? kLoopAt : kPlayAt; j < i; j += kSyncBlock) dBeats += kSyncBlock / kFs * BpmAt(j) / 60;
  return dBeats;
}

std::vector<float> Input() {
  std::vector<float> in = streamreference::Input(1, kFrames)[0];
  std::copy(in.begin() + kPlayAt, in.begin() + kLoopAt, in.begin() + kLoopAt);
  return in;
}

std::vector<float> Expected(int iKind, const std::vector<float>& in) {
  StreamSettings free;
  free.iKind = iKind;
  free.bGrid = true;
  free.fPeriod = static_cast<float>(NoteSeconds(kEighth, 120));
  StreamSettings played = free;
  // 0.84375 of a bar lies 0.09375 past the last eighth, which is 0.1875 s of a two-second bar.
  played.dElapsed = std::fmod(3.375 / 4, 0.125) * 2;  // 3.375 beats into the bar, in seconds at 120
  played.periodChanges = {{kTempoAt - kPlayAt, static_cast<float>(NoteSeconds(kEighth, 90))}};
  int iLatency = 0;
  const std::vector<std::vector<float>> in1{in};
  std::vector<float> out = PluginOutput(in1, free, 0, iLatency)[0];
  const std::vector<float> playing = PluginOutput(in1, played, kPlayAt, iLatency)[0];
  std::copy(playing.begin(), playing.begin() + (kLoopAt - kPlayAt), out.begin() + kPlayAt);
  std::copy(playing.begin(), playing.begin() + (kFrames - kLoopAt), out.begin() + kLoopAt);
  return out;
}

}  // namespace syncedsession
