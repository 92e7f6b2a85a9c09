#pragma once

#include <vector>

#include "tests/plugin/StreamReference.h"

// One synced session that every format's host plays: stopped, then played from mid-bar, a change of
// tempo, a loop back to where it started; blocks of kSyncBlock frames, an eighth as the note value.
namespace syncedsession {

constexpr int kSyncBlock = 256;
constexpr int kPlayAt = 2560;                        // frames stopped before the transport starts
constexpr int kTempoAt = kPlayAt + 40 * kSyncBlock;  // then 120 to 90 beats a minute
constexpr int kLoopAt = kPlayAt + 120 * kSyncBlock;  // then back to where it started
constexpr int kFrames = kLoopAt + (kLoopAt - kPlayAt);
constexpr double kStartBeats = 7.375;  // bar 2, beat 4.375: mid-way through an eighth, a bar line ahead
constexpr int kEighth = 9;

// The session's tempo and position (quarter notes since the song's start) at a block's first frame.
double BpmAt(int i);
double BeatsAt(int i);

// The input: the loop plays the same frames again.
std::vector<float> Input();

// What the plugin gives for the session over the core's stream: the free-running stream while stopped,
// then a stream seeded at transport start on the bar's grid, following the tempo, and the same again
// after the loop.
std::vector<float> Expected(int iKind, const std::vector<float>& in);

}  // namespace syncedsession
