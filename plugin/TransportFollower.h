#pragma once

#include <cmath>

#include "plugin/PluginParameters.h"

// The host's transport as a block sees it, apart from any plugin framework.
struct HostTime {
  bool bPlaying = false;
  bool bBars = false;      // whether the bar and beat position below is known
  double dBarBeats = 0;    // beats since the current bar's start (a beat is 1/dBeatType of a whole note)
  long long nBar = 0;      // the current bar, counted from the song's start
  double dBeatsPerBar = 4;
  double dBeatType = 4;
  double dBpm = 120;       // quarter notes per minute
};

// When a synced stream starts over: at transport start, after a jump of the position (a loop, a locate)
// and when a new engine takes over while playing. It then starts on the host's grid: its periods are the
// note value laid from the current bar's start, so the first one began Elapsed() seconds ago.
//
// A jump is a position inside the bar other than the last block's end, or a bar count that went back or
// ahead by more than the one bar line crossed. The bar count is not trusted to the frame: between two
// positions from the host, a framework counting on may step it a block early or late near the bar line.
class TransportFollower {
 public:
  // For a block of nFrames at dFs; true when the stream starts over at its first frame.
  bool Follow(const HostTime& t, int nFrames, double dFs, bool bNewEngine) {
    bool bStart = false;
    if (t.bPlaying) bStart = !m_bPlaying || bNewEngine || (t.bBars && m_bBars && Jumped(t));
    m_bPlaying = t.bPlaying;
    m_bBars = t.bBars;
    m_nBar = t.nBar;
    m_dExpected = t.dBarBeats + nFrames / dFs * t.dBpm / 60 * (t.dBeatType / 4);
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
  bool Jumped(const HostTime& t) const {
    if (!(t.dBeatsPerBar > 0)) return false;
    double dOff = std::fmod(t.dBarBeats - m_dExpected, t.dBeatsPerBar);
    if (dOff < 0) dOff += t.dBeatsPerBar;
    if (std::fmin(dOff, t.dBeatsPerBar - dOff) > kJumpBeats) return true;
    return t.nBar < m_nBar || t.nBar > m_nBar + 1;
  }

  static constexpr double kJumpBeats = 1e-3;  // more than rounding: the host moved the position
  static constexpr double kSnap = 1e-9;
  bool m_bPlaying = false;
  bool m_bBars = false;
  long long m_nBar = 0;
  double m_dExpected = 0;  // beats from the last bar's start to where this block should begin
};
