#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rhythm/CInterpolator.h"
#include "rhythm/ChannelLink.h"
#include "rhythm/RhythmParameters.h"
#include "rhythm/RhythmReach.h"
#include "source/RandomSource.h"

class Block;
class PartsPool;
class SeamlessCo;

namespace rhythmpass {
template <class T>
struct PassInputs;
struct Slice;
}  // namespace rhythmpass

// What a stream is made for.
struct RhythmStreamSetup {
  int nChannels = 1;
  ChannelLink eLink = ChannelLink::All;  // as ApplyRhythmChannels; one channel is the one-channel pass
  double dFs = 44100;
  RhythmParameters params;               // iThreads: threads evaluating long stretches (see below)
  // The sound's length in frames, or -1 when it is not known. Each with more than one channel needs it:
  // channel 1's pass draws after the whole of channel 0's, and how many draws that is depends on the length.
  long long nFrames = -1;
};

// The rhythm pass as a stream: fed a sound in order, in blocks of any size, it hands back the values the
// batch pass (ApplyRhythm, ApplyRhythmChannels) has before its whole-sound steps, bit for bit: each
// channel's values in single precision, and each channel's sum of the unrounded values in sample order,
// from which the batch pass takes the mean it removes (RemoveMean with Sum(ch) / frames, then
// IsMeanResidue, as ApplyRhythm does).
//
// Latency: the value of frame i comes out once frame i + Latency() is in (or the sound has ended), so
// after k frames in, max(0, k - Latency()) frames are out. Latency() is the reach ahead of the pass's
// reads (RhythmReach.h): 0 for Amplitude and Distortion; for the time-shifting kinds half the maximum
// delay (more when A may leave [0, 1]) plus 14 for the interpolator's nodes. Nodes beyond the reach read
// as 0, as those beyond the sound's ends do.
//
// The shared random source: the stream takes its draws from the process-wide source (or the calling
// thread's own, see RandomSource::ThreadSource) in the order the batch pass does, starting where the
// source stands when the stream is made or reset (so a caller makes the Frequency kinds' modulator,
// which draws too, before, as the Rhythm command does). With one channel,
// or All, it draws as it goes: nothing else may draw from the source between making (or resetting) the
// stream and the end of its sound, or the draws differ from the batch pass's. With Each and more than one
// channel it works out every channel's starting point when made, keeps each channel's place and swaps it
// into the source around that channel's in-order part: a draw by another user between blocks changes
// nothing here, but it repeats one of the stream's and is undone at its next block; after Finish the
// source stands where the batch pass leaves it.
//
// With params.iThreads 1, Process and Finish allocate nothing and take no lock: a real-time caller may call
// them from its audio thread. With more, long stretches (of 4 * 2048 frames or more) are evaluated by that
// many threads, slices of the in-order part handed out as the batch pass does, and linked channels' long
// pieces are copied in and summed in parts: the same bits, for a caller that is not real-time. The threads
// are started by the first such stretch and kept, asleep between stretches, until the stream ends. The
// stream itself is for one thread at a time.
//
// Frames are counted in int, as in the batch pass: a sound of at most 2^31 - 1 frames (12 hours at 48 kHz).
//
// T is std::int16_t or double (16-bit units). All with more than one channel needs doubles (the control
// signal is the channels' sum).
template <class T>
class RhythmStream {
 public:
  RhythmStream(const RhythmStreamSetup& setup, const SeamlessCo& envelope, const Block& modulator);
  ~RhythmStream();
  RhythmStream(const RhythmStream&) = delete;
  RhythmStream& operator=(const RhythmStream&) = delete;

  int Latency() const { return m_reach.iAhead; }

  // Takes nFrames frames, ppIn[ch] for each channel, and writes the frames that are ready to ppOut[ch]
  // (room for nFrames each); returns how many.
  int Process(const T* const* ppIn, int nFrames, float* const* ppOut);

  // The sound has ended: writes up to nMax of the frames still due; returns how many (0 once all are out).
  int Finish(float* const* ppOut, int nMax);

  // As if made anew with its settings and starting envelope, drawing from where the source stands now.
  void Reset();
  // The same, but the first period began dElapsed seconds (>= 0) before the first frame: a host's grid
  // joined mid-period. One channel or All only. Allocates nothing.
  void Reset(double dElapsed);
  // The nominal period from the next period on (see PeriodClock::SetPeriod) and at every reset after.
  // One channel or All only. Allocates nothing.
  void SetPeriod(double dPeriod);

  double Sum(int ch) const;
  long long FramesIn() const { return m_nIn; }
  // The envelope's seam as the batch pass leaves it, once the sound has ended.
  double Seam() const;

 private:
  struct Lane;
  void Start();
  int Evaluate(Lane& lane, int iTarget, float* const* ppOut, int iOutFirst);
  void EvaluateThreaded(Lane& lane, const rhythmpass::PassInputs<T>& in, int iTarget, int iOutFirst);
  void Append(const T* const* ppIn, int nFrames);
  rhythmpass::PassInputs<T> Inputs(const T* pControl, const T* const* ppChannels, int nChannels, int nHeldEnd,
                                   int iFirst) const;

  RhythmStreamSetup m_setup;
  RhythmReach m_reach;
  std::vector<double> m_startPoints;  // the envelope as given, its seam included
  std::vector<double> m_modulator;
  std::vector<double> m_nodePhase;
  CInterpolator m_interpolator;
  std::vector<std::unique_ptr<Lane>> m_lanes;
  int m_nThreads = 1;
  int m_nChunk = 0;     // frames taken in at once
  long long m_nIn = 0;  // frames in
  bool m_bEnded = false;
  // Each over several channels: the passes worked out ahead without their samples, and where they leave
  // the source.
  std::unique_ptr<SeamlessCo> m_simEnvelope;
  std::unique_ptr<rhythmpass::Slice> m_simSlice;
  std::vector<T> m_zeros;
  RandomSource::State m_finalSource{};
  bool m_bSourceLeft = false;
  std::vector<const T*> m_ppPiece;
  std::vector<float*> m_ppOutAt;
  std::unique_ptr<PartsPool> m_pAppendParts;  // with threads: long pieces copied in parts
};
