#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "soundfile/SoundFileWriter.h"

// A source's pieces filled on a helper thread a few pieces ahead of the caller, so that making the samples
// overlaps encoding the ones before. The source is asked for the same pieces in the same order as by a
// caller that fills each piece itself, one call at a time, so the samples are the same; it is only asked
// on another thread. When no thread starts, the caller fills each piece as it takes it. What the source
// throws on the helper (memory running out) is thrown again to the caller that takes that piece.
class FramesAhead {
 public:
  // Pieces of nPieceFrames frames from frame 0 to nFrames, as ints (FillInt) or floats (FillFloat). With
  // nPackedBytes (2, 3 or 4), the ints are also packed as a little-endian PCM file of that depth holds
  // them: each sample's top bytes, low byte first.
  FramesAhead(FrameSource& source, bool bFloat, int nChannels, std::int64_t nFrames, int nPieceFrames,
              int nPackedBytes = 0);
  ~FramesAhead();  // waits for the helper's piece in hand; the source is the caller's again after
  FramesAhead(const FramesAhead&) = delete;
  FramesAhead& operator=(const FramesAhead&) = delete;

  // Piece k (frames k × nPieceFrames on), interleaved; pieces are taken in order, each valid until the next.
  const std::int32_t* Ints(std::int64_t k) { return m_Ints[Take(k)].data(); }
  const float* Floats(std::int64_t k) { return m_Floats[Take(k)].data(); }
  const unsigned char* Bytes(std::int64_t k) { return m_Bytes[Take(k)].data(); }

 private:
  static constexpr int kSlots = 4;
  int Take(std::int64_t k);
  void Fill(std::int64_t k);
  void Run();

  FrameSource& m_Source;
  bool m_bFloat;
  std::int64_t m_nFrames;
  int m_nPieceFrames;
  std::int64_t m_nPieces;
  std::vector<std::int32_t> m_Ints[kSlots];
  std::vector<float> m_Floats[kSlots];
  int m_nChannels;
  int m_nPackedBytes;
  std::vector<unsigned char> m_Bytes[kSlots];
  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  std::int64_t m_nFilled = 0;  // pieces the helper has filled
  std::int64_t m_nTaken = 0;   // pieces before the caller's current one: their slots are free
  bool m_bStop = false;
  std::exception_ptr m_pThrown;  // what the helper's Fill threw; it fills no more
  std::thread m_Helper;
};
