/*
 * Finds the sampling rate in an AIFF header by walking its chunks until COMM and decoding the
 * 80-bit float there. The descriptor and byte-vector versions of Read only supply a way to fetch
 * bytes at an offset; the third version does the parsing through it. dRate is set only when the
 * result is true.
 */
#include "soundfile/AiffRate.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

namespace {

constexpr int kMaxChunks = 256;  // COMM comes first in every file seen; a few others may come before it

// pread leaves the descriptor's own position alone, so another reader of the same file is not
// disturbed. Reaching the end before n bytes counts as a failure.
bool ReadAt(int iFd, std::int64_t iAt, unsigned char* p, std::size_t n) {
  std::size_t nDone = 0;
  while (nDone < n) {
    const ssize_t nGot = pread(iFd, p + nDone, n - nDone, static_cast<off_t>(iAt + static_cast<std::int64_t>(nDone)));
    if (nGot < 0 && errno == EINTR) continue;
    if (nGot <= 0) return false;
    nDone += static_cast<std::size_t>(nGot);
  }
  return true;
}

std::uint32_t Be32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Sign, a 15-bit exponent biased by 16383, and a 64-bit mantissa whose leading bit is the integer part.
double Extended(const unsigned char* p) {
  // 44100 is stored as exponent 16398 and mantissa 0xAC44 followed by 48 zero bits; 16398 - 16383
  // - 63 = -48 scales the mantissa back to 44100.
  const bool bNegative = (p[0] & 0x80) != 0;
  const int iExponent = ((p[0] & 0x7F) << 8) | p[1];
  const std::uint64_t uMantissa = static_cast<std::uint64_t>(Be32(p + 2)) << 32 | Be32(p + 6);
  double d = 0;
  // The highest exponent marks infinity or NaN. The shift drops the integer bit, so only the
  // fraction decides which.
  if (iExponent == 0x7FFF)
    d = (uMantissa << 1) == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
  else
    d = std::ldexp(static_cast<double>(uMantissa), iExponent - 16383 - 63);
  return bNegative ? -d : d;
}

}  // namespace

namespace AiffRate {

bool Read(int iFd, double& dRate) {
  return Read([iFd](std::int64_t iAt, unsigned char* p, std::size_t n) { return ReadAt(iFd, iAt, p, n); }, dRate);
}

bool Read(const std::vector<char>& bytes, double& dRate) {
  return Read(
      [&bytes](std::int64_t iAt, unsigned char* p, std::size_t n) {
        // The offset is checked first, so the subtraction cannot wrap below zero, and no sum of
        // offset and length can overflow.
        if (iAt < 0 || static_cast<std::size_t>(iAt) > bytes.size() || bytes.size() - static_cast<std::size_t>(iAt) < n)
          return false;
        std::memcpy(p, bytes.data() + iAt, n);
        return true;
      },
      dRate);
}

bool Read(const std::function<bool(std::int64_t iAt, unsigned char* p, std::size_t n)>& fnReadAt, double& dRate) {
  unsigned char head[12];
  if (!fnReadAt(0, head, sizeof head) || std::memcmp(head, "FORM", 4) != 0 ||
      (std::memcmp(head + 8, "AIFF", 4) != 0 && std::memcmp(head + 8, "AIFC", 4) != 0))
    return false;
  // The first chunk follows the 12 bytes of "FORM", size and form type.
  std::int64_t iAt = 12;
  for (int i = 0; i < kMaxChunks; ++i) {
    unsigned char chunk[8 + 18];
    if (!fnReadAt(iAt, chunk, 8)) return false;
    const std::uint32_t nSize = Be32(chunk + 4);
    if (std::memcmp(chunk, "COMM", 4) == 0) {
      // 18 bytes are the fixed part of COMM, and AIFF-C adds more after them; a shorter chunk has
      // no complete rate.
      if (nSize < 18 || !fnReadAt(iAt + 8, chunk + 8, 18)) return false;
      dRate = Extended(chunk + 16);  // after channels (2), frames (4) and bits (2)
      return true;
    }
    // Chunks start at even offsets, so an odd size is followed by a pad byte: size 5 advances 8 +
    // 5 + 1 = 14. The 64-bit sum holds even the largest 32-bit size.
    iAt += 8 + static_cast<std::int64_t>(nSize) + (nSize & 1);
  }
  return false;
}

}  // namespace AiffRate
