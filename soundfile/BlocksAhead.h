#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Blocks of planar frames made in order on a helper thread, a few blocks ahead of the caller that takes
// them, so that decoding overlaps the caller's work on the blocks before. fnMake is called with the same
// requests, in the same order, as by a caller that made each block itself; only on another thread, one
// call at a time. When no thread starts, the caller's Next calls fnMake itself.
class BlocksAhead {
 public:
  // fnMake(ppOut, nMax): up to nMax frames, channel k to ppOut[k]; how many, 0 at the end (and after it,
  // fnMake is not called again).
  using Make = std::function<int(double* const* ppOut, int nMax)>;
  // At most nAhead blocks are made before the caller takes them.
  BlocksAhead(int nChannels, int nBlockFrames, int nAhead, Make fnMake);
  ~BlocksAhead();  // waits for the block in hand
  BlocksAhead(const BlocksAhead&) = delete;
  BlocksAhead& operator=(const BlocksAhead&) = delete;

  // Up to nMax frames of the blocks in order, channel k to ppOut[k]; how many, 0 at the end.
  int Next(double* const* ppOut, int nMax);

 private:
  struct Slot {
    std::vector<std::vector<double>> channels;
    std::vector<double*> pointers;
    int nFrames = 0;
  };
  void Run();

  int m_nChannels;
  int m_nBlockFrames;
  int m_nSlots;
  Make m_fnMake;
  bool m_bStarted = false;
  bool m_bEnd = false;
  std::vector<Slot> m_Slots;
  std::int64_t m_kCurrent = -1;  // the block the caller takes frames from
  int m_iAt = 0;                 // the frames of it taken
  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  std::int64_t m_nMade = 0;   // blocks the helper has made
  std::int64_t m_nTaken = 0;  // blocks before the caller's current one: their slots are free
  bool m_bStop = false;
  std::thread m_Helper;
};
