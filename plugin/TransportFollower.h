#pragma once

#include <cmath>

#include "plugin/PluginParameters.h"

// The host's transport as a block sees it, apart from any plugin framework.
struct HostTime {
  bool bPlaying = false;
  bool bBars = false;      // whether the bar and beat position below is known
  double dBarBeats = 0;    // beats since the current bar's start (a beat is 1/dBeatType of a whole note)
  double dSongBeats = 0;   // beats since the song's start
  double dBeatType = 4;
  double dBpm = 120;       // quarter notes per minute
};

// When a synced stream starts over: at transport start, after a jump of the position (a loop, a locate)
// and when a new engine takes over while playing. It then starts on the host's grid: its periods are the
// note value laid from the current bar's start, so the first one began Elapsed() seconds ago.
class TransportFollower {
 public:
  // For a block of nFrames at dFs; true when the stream starts over at its first frame.
  bool Follow(const HostTime& t, int nFrames, double dFs, bool bNewEngine) {
    bool bStart = false;
    if (t.bPlaying) {
      const bool bJumped = m_bPlaying && t.bBars && std::fabs(t.dSongBeats - m_dExpected) > kJumpBeats;
      bStart = !m_bPlaying || bJumped || bNewEngine;
    }
    m_bPlaying = t.bPlaying;
    m_dExpected = t.dSongBeats + nFrames / dFs * t.dBpm / 60 * (t.dBeatType / 4);
    return bStart;
  }

  // How far into its period the grid of iNote stands at t, in seconds.
  static double Elapsed(const HostTime& t, int iNote) {
    if (!t.bBars || !(t.dBeatType > 0) || !(t.dBpm > 0)) return 0;
    const double dNote = kNoteValues[iNote < 0 ? 0 : iNote > 17 ? 17 : iNote].dWholes;
    double dWholes = std::fmod(t.dBarBeats / t.dBeatType, dNote);
    if (!(dWholes > kSnap) || dNote - dWholes < kSnap) dWholes = 0;  // on a grid place, give or take rounding
    return dWholes * 240.0 / t.dBpm;
  }

 private:
  static constexpr double kJumpBeats = 1e-3;  // more than rounding: the host moved the position
  static constexpr double kSnap = 1e-9;
  bool m_bPlaying = false;
  double m_dExpected = 0;
};
