#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileOutcome.h"

// A run's single-precision values kept in unnamed temporary files in TMPDIR (else /tmp), so that a sound
// of any length needs only a block in memory: written once in order, then read back in order, as often as
// asked. Nothing remains of them after the process ends, however it ends.
//
// Over several files the values go in stripes of kStripeValues, stripe s to file s % nFiles, so that
// several threads can write at once (see PutAt): a file takes one writer at a time, and one writer fills
// the page cache at only a fraction of the rate several do.
class ValueSpool {
 public:
  static constexpr std::size_t kStripeValues = 1 << 18;  // 1 MiB
  static constexpr int kMostFiles = 8;

  ValueSpool() = default;
  ~ValueSpool();
  ValueSpool(const ValueSpool&) = delete;
  ValueSpool& operator=(const ValueSpool&) = delete;

  // Makes the files, nFiles of them (1 to kMostFiles); fails with the cause. sFolder gets the folder tried.
  FileOutcome Open(std::string& sFolder, int nFiles = 1);
  // Adds n values; fails with the cause (a full disc).
  FileOutcome Append(const float* p, std::size_t n);
  // Adding values from several threads at once: Reserve ends what Append holds back and says where the
  // next values go; PutAt then writes n values at value iFirst, from any thread, each to a range of its
  // own; Commit(n) counts the n values put from there on. Fails with the cause.
  FileOutcome Reserve(std::uint64_t& iNext);
  FileOutcome PutAt(std::uint64_t iFirst, const float* p, std::size_t n) const;
  void Commit(std::size_t n) { m_nWritten += n; }
  // Ends the writing and goes back to the first value.
  FileOutcome Rewind();
  // The next n values; fails with the cause, also when fewer are left.
  FileOutcome Read(float* p, std::size_t n);
  // The n values from value iFirst on, once rewound, leaving the reading where it stands: several threads
  // may read parts at once. Fails with the cause, also when fewer are there.
  FileOutcome ReadAt(std::uint64_t iFirst, float* p, std::size_t n) const;

 private:
  // The file and offset of value i.
  std::pair<int, off_t> Where(std::uint64_t i) const;
  // Within one stripe.
  FileOutcome WriteAt(std::uint64_t iFirst, const float* p, std::size_t n) const;
  FileOutcome ReadWithin(std::uint64_t iFirst, float* p, std::size_t n) const;
  FileOutcome Flush();

  std::vector<int> m_Fds;
  std::vector<float> m_Buffer;  // values after those written, held back until a stripe's worth
  std::size_t m_nBuffered = 0;
  std::uint64_t m_nWritten = 0;  // values in the files
  // The reading in order: the buffer holds values [m_iBufferFirst, m_iBufferFirst + m_nRead), the next is
  // m_iNext.
  std::uint64_t m_iBufferFirst = 0;
  std::size_t m_nRead = 0;
  std::uint64_t m_iNext = 0;
};
