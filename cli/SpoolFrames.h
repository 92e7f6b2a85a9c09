#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <vector>

#include "cli/StreamedPasses.h"
#include "threads/PartsPool.h"

// A pass's spooled values as the writer takes them, in order, piece by piece: each channel's mean removed
// (zeros for a channel that is only the removal's residue) and scaled, the same samples as MeanFreeValues
// read into BlockFrames<float> over the scale. They are made a chunk at a time on a thread of their own,
// the next chunk while the writer takes the pieces of the one before, the chunk's frames in parts side by
// side, each part read from its place in the spool: the reading and scaling keep up with the encoding.
class SpoolFrames : public FrameSource {
 public:
  // fnTaken(nFrames) after every piece handed out (the progress). nThreads: the parts at most.
  SpoolFrames(const streamed::SpooledPass& pass, ResultScale<float>& scale, int nThreads,
              std::function<void(int nFrames)> fnTaken);
  ~SpoolFrames() override;  // waits for the chunk being made

  void FillInt(std::int64_t iFrame, int nFrames, std::int32_t* pInterleaved) override;
  void FillFloat(std::int64_t iFrame, int nFrames, float* pInterleaved) override;

  // The first failure to read the spool: its pieces from there on are zeros. Once the writer is done
  // taking pieces; these wait for the chunk being made, whose clipped samples the scale then counts.
  bool Failed() {
    Settle();
    return m_bFailed;
  }
  const FileOutcome& Failure() {
    Settle();
    return m_Failure;
  }

 private:
  static constexpr int kMostParts = 4;
  void Settle() {
    if (m_Maker.valid()) m_Maker.get();
    m_iMaking = -1;
  }

  static constexpr int kChunkFrames = 1 << 18;
  static constexpr int kLeastPart = 1 << 15;

  // The pieces of frames [iFrame, iFrame + nFrames), from the chunks that hold them.
  template <class S>
  void Fill(std::int64_t iFrame, int nFrames, S* pInterleaved, std::vector<S>* pChunks);
  // Chunk iChunk in chunks[iChunk % 2], then the next one started in the other.
  template <class S>
  void Reach(std::int64_t iChunk, std::vector<S>* pChunks);
  template <class S>
  void Make(std::int64_t iChunk, std::vector<S>& chunk);

  const streamed::SpooledPass& m_Pass;
  ResultScale<float>& m_Scale;
  int m_nChannels;
  int m_nThreads;
  std::function<void(int)> m_fnTaken;
  PartsPool m_Parts;
  std::int64_t m_iChunk = -1;  // the chunk handed out from, by index
  std::int64_t m_iMaking = -1;  // the chunk being made on the maker's thread, if any
  std::future<void> m_Maker;
  std::vector<std::int32_t> m_Ints[2];
  std::vector<float> m_Floats[2];
  // Each part's room: the interleaved values read, then each channel's.
  struct PartRoom {
    std::vector<float> read;
    std::vector<std::vector<float>> channels;
    std::vector<const float*> pointers;
    FileOutcome outcome;
    std::int64_t nClipped = 0;
  };
  std::array<PartRoom, kMostParts> m_Rooms;
  FileOutcome m_Failure;
  bool m_bFailed = false;
};
