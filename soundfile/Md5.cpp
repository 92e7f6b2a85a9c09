/*
 * Hashes bytes in blocks of 64, whatever the sizes they arrive in. Add completes a block held over
 * from earlier calls, hashes whole blocks straight from the caller's memory and keeps the rest in
 * m_Pending; between calls m_nBytes % 64 bytes are held there. Finish sends the padding and the
 * length through Add as well, which hashes the last block, then reads the digest out of m_State.
 */
#include "soundfile/Md5.h"

#include <cstring>

namespace {

constexpr std::uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kShifts[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

// n must be 1 to 31, since a shift by 32 is undefined; kShifts holds 4 to 23.
inline std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

Md5::Md5() : m_State{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::Block(const std::uint8_t* p) {
  std::uint32_t m[16];
  for (int i = 0; i < 16; ++i)
    m[i] = static_cast<std::uint32_t>(p[4 * i]) | static_cast<std::uint32_t>(p[4 * i + 1]) << 8 |
           static_cast<std::uint32_t>(p[4 * i + 2]) << 16 | static_cast<std::uint32_t>(p[4 * i + 3]) << 24;
  std::uint32_t a = m_State[0], b = m_State[1], c = m_State[2], d = m_State[3];
  // Unrolled, the round's function and word are known at each step: over twice as fast.
#pragma GCC unroll 64
  for (int i = 0; i < 64; ++i) {
    // What does not wait for b first, so that it overlaps the step before.
    std::uint32_t x = a + kSines[i];
    std::uint32_t f;
    if (i < 16) {
      x += m[i];
      f = d ^ (b & (c ^ d));
    } else if (i < 32) {
      // The round's (b & d) | (c & ~d) as a sum: the halves share no bits, so adding equals
      // or-ing, and the half without b can go in early.
      x += m[(5 * i + 1) & 15] + (c & ~d);
      f = d & b;
    } else if (i < 48) {
      x += m[(3 * i + 5) & 15];
      f = b ^ c ^ d;
    } else {
      x += m[(7 * i) & 15];
      f = c ^ (b | ~d);
    }
    const std::uint32_t t = d;
    d = c;
    c = b;
    // Four turns per round, used in rotation: step 21 takes kShifts[5], which is 9.
    b += Rotl(x + f, kShifts[(i >> 4) * 4 + (i & 3)]);
    a = t;
  }
  m_State[0] += a;
  m_State[1] += b;
  m_State[2] += c;
  m_State[3] += d;
}

void Md5::Add(const void* pData, std::size_t nBytes) {
  const std::uint8_t* p = static_cast<const std::uint8_t*>(pData);
  std::size_t nHeld = static_cast<std::size_t>(m_nBytes & 63);
  m_nBytes += nBytes;
  if (nHeld > 0) {
    // After 100 bytes 36 are held; of 50 more, 28 fill the block and 22 are left to hold.
    const std::size_t nTake = nBytes < 64 - nHeld ? nBytes : 64 - nHeld;
    std::memcpy(m_Pending + nHeld, p, nTake);
    p += nTake;
    nBytes -= nTake;
    if (nHeld + nTake < 64) return;
    Block(m_Pending);
  }
  for (; nBytes >= 64; p += 64, nBytes -= 64) Block(p);
  std::memcpy(m_Pending, p, nBytes);
}

std::array<std::uint8_t, 16> Md5::Finish() {
  // Taken before Add counts the padding into m_nBytes.
  const std::uint64_t nBits = m_nBytes * 8;
  std::uint8_t tail[72] = {0x80};
  const std::size_t nHeld = static_cast<std::size_t>(m_nBytes & 63);
  // Pads to 8 bytes short of a block's end: 3 held bytes take 53, while 56 leave no room for both
  // the 0x80 and the length, so 64 run on into a further block.
  const std::size_t nPad = nHeld < 56 ? 56 - nHeld : 120 - nHeld;
  for (int i = 0; i < 8; ++i) tail[nPad + i] = static_cast<std::uint8_t>(nBits >> (8 * i));
  Add(tail, nPad + 8);
  std::array<std::uint8_t, 16> digest;
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<std::uint8_t>(m_State[i / 4] >> (8 * (i % 4)));
  return digest;
}
