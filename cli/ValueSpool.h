#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/FileOutcome.h"

// A run's single-precision values kept in an unnamed temporary file in TMPDIR (else /tmp), so that a
// sound of any length needs only a block in memory: written once in order, then read back in order, as
// often as asked. Nothing remains of it after the process ends, however it ends.
class ValueSpool {
 public:
  ValueSpool() = default;
  ~ValueSpool();
  ValueSpool(const ValueSpool&) = delete;
  ValueSpool& operator=(const ValueSpool&) = delete;

  // Makes the file; fails with the cause. sFolder gets the folder tried.
  FileOutcome Open(std::string& sFolder);
  // Adds n values; fails with the cause (a full disc).
  FileOutcome Append(const float* p, std::size_t n);
  // Ends the writing and goes back to the first value.
  FileOutcome Rewind();
  // The next n values; fails with the cause, also when fewer are left.
  FileOutcome Read(float* p, std::size_t n);
  // The n values from value iFirst on, once rewound, leaving the reading where it stands: several threads
  // may read parts at once. Fails with the cause, also when fewer are there.
  FileOutcome ReadAt(std::uint64_t iFirst, float* p, std::size_t n) const;

 private:
  FileOutcome Flush();
  int m_iFd = -1;
  std::vector<float> m_Buffer;
  std::size_t m_nBuffered = 0;
  std::size_t m_nRead = 0;  // values of m_Buffer not yet handed out, while reading
  std::size_t m_iNext = 0;
};
