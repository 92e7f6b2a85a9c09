/*
 * Reassembles Ogg pages from pieces of any size, rewrites two header fields and hands each whole
 * page on. Put grows m_Page in stages, since the header tells the segment table's length and the
 * table tells the body's; part of a page waits there for the next call. Once m_bFailed is set,
 * later calls take nothing and return false.
 */
#include "soundfile/OggSerial.h"

#include <array>
#include <cstring>

namespace {

constexpr std::size_t kHeaderBytes = 27;  // "OggS" up to the segment count
constexpr std::size_t kSerialAt = 14;
constexpr std::size_t kChecksumAt = 22;

std::array<std::uint32_t, 256> ChecksumTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i << 24;
    // Entry 1 starts as 0x01000000, reaches the top bit after seven shifts and becomes 0x04C11DB7
    // on the eighth.
    for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    table[i] = r;
  }
  return table;
}

void PutLe32(char* p, std::uint32_t u) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<char>(static_cast<unsigned char>(u >> (8 * k)));
}

// The length of the page that starts m_Page once its header is there, else 0.
std::size_t PageLength(const std::vector<char>& page) {
  if (page.size() < kHeaderBytes) return 0;
  // Through unsigned char, as a plain char may be signed and a count of 255 would turn negative.
  const std::size_t nSegments = static_cast<unsigned char>(page[26]);
  if (page.size() < kHeaderBytes + nSegments) return 0;
  std::size_t n = kHeaderBytes + nSegments;
  // Segments of 255, 255 and 10 bytes make a page of 27 + 3 + 520 = 550.
  for (std::size_t s = 0; s < nSegments; ++s) n += static_cast<unsigned char>(page[kHeaderBytes + s]);
  return n;
}

}  // namespace

std::uint32_t OggChecksum(const unsigned char* p, std::size_t n) {
  static const std::array<std::uint32_t, 256> kTable = ChecksumTable();
  std::uint32_t r = 0;
  for (std::size_t i = 0; i < n; ++i) r = (r << 8) ^ kTable[((r >> 24) ^ p[i]) & 0xFF];
  return r;
}

bool OggPageSerial::Put(const char* p, std::size_t n,
                        const std::function<bool(const char*, std::size_t)>& fnOut) {
  while (n > 0 && !m_bFailed) {
    // Take bytes up to the end of the header, the segment table or the page, whichever is next missing.
    std::size_t nWant = PageLength(m_Page);
    if (nWant == 0) {
      nWant = m_Page.size() < kHeaderBytes ? kHeaderBytes
                                           : kHeaderBytes + static_cast<unsigned char>(m_Page[26]);
    }
    const std::size_t nTake = nWant - m_Page.size() < n ? nWant - m_Page.size() : n;
    m_Page.insert(m_Page.end(), p, p + nTake);
    p += nTake;
    n -= nTake;
    if (m_Page.size() >= 4 && std::memcmp(m_Page.data(), "OggS", 4) != 0) m_bFailed = true;
    const std::size_t nPage = PageLength(m_Page);
    if (m_bFailed || nPage == 0 || m_Page.size() < nPage) continue;
    PutLe32(m_Page.data() + kSerialAt, m_uSerial);
    // The checksum covers the whole page with its own field as zeros, so the serial goes in first
    // and the old checksum is cleared.
    PutLe32(m_Page.data() + kChecksumAt, 0);
    PutLe32(m_Page.data() + kChecksumAt,
            OggChecksum(reinterpret_cast<const unsigned char*>(m_Page.data()), m_Page.size()));
    if (!fnOut(m_Page.data(), m_Page.size())) m_bFailed = true;
    m_Page.clear();
  }
  return !m_bFailed;
}
