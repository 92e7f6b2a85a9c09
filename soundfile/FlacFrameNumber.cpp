/*
 * Gives an encoded FLAC frame another number without decoding its audio. AppendRenumbered checks
 * the header, copies the bytes on either side of the coded number, writes the new number between
 * them and recomputes both checksums. The CRC tables are built at compile time. The output may
 * differ in length from the input, because the coded number takes one to seven bytes.
 */
#include "soundfile/FlacFrameNumber.h"

#include <array>

namespace {

constexpr std::array<std::uint8_t, 256> Crc8Table() {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    unsigned c = static_cast<unsigned>(i);
    for (int k = 0; k < 8; ++k) c = (c & 0x80) ? ((c << 1) ^ 0x07) : (c << 1);
    t[i] = static_cast<std::uint8_t>(c);
  }
  return t;
}

// Eight tables: eight bytes a step.
constexpr std::array<std::array<std::uint16_t, 256>, 8> Crc16Tables() {
  std::array<std::array<std::uint16_t, 256>, 8> t{};
  for (int i = 0; i < 256; ++i) {
    unsigned c = static_cast<unsigned>(i) << 8;
    for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? ((c << 1) ^ 0x8005) : (c << 1);
    t[0][i] = static_cast<std::uint16_t>(c);
  }
  // t[s][i] is the CRC of byte i followed by s zero bytes, so the contributions of eight bytes can
  // be looked up separately and XORed.
  for (int s = 1; s < 8; ++s)
    for (int i = 0; i < 256; ++i)
      t[s][i] = static_cast<std::uint16_t>((t[s - 1][i] << 8) ^ t[0][(t[s - 1][i] >> 8) & 0xFF]);
  return t;
}

constexpr auto kCrc8 = Crc8Table();
constexpr auto kCrc16 = Crc16Tables();

// The length of the coded number that starts with byte b (FLAC's extended UTF-8), or 0.
int CodedLength(std::uint8_t b) {
  if (b < 0x80) return 1;
  // Counts the leading one bits: 0xE1 gives 3. A continuation byte such as 0x80 has one and 0xFF
  // has eight, so both are refused.
  int n = 0;
  while (n < 8 && (b & (0x80 >> n))) ++n;
  return n >= 2 && n <= 7 ? n : 0;
}

void AppendCoded(std::uint64_t v, std::vector<std::uint8_t>& out) {
  if (v < 0x80) {
    out.push_back(static_cast<std::uint8_t>(v));
    return;
  }
  // n bytes hold 5n + 1 bits: 11 for two, 16 for three. 4096 needs 13 bits, so n is 3 and the
  // bytes are 0xE1 0x80 0x80.
  int n = 2;
  while (n < 7 && v >= (std::uint64_t{1} << (5 * n + 1))) ++n;
  out.push_back(static_cast<std::uint8_t>((0xFF00 >> n) | (v >> (6 * (n - 1)))));
  for (int k = n - 2; k >= 0; --k) out.push_back(static_cast<std::uint8_t>(0x80 | ((v >> (6 * k)) & 0x3F)));
}

}  // namespace

namespace FlacFrameNumber {

std::uint8_t Crc8(const std::uint8_t* p, std::size_t n) {
  std::uint8_t c = 0;
  for (std::size_t i = 0; i < n; ++i) c = kCrc8[c ^ p[i]];
  return c;
}

std::uint16_t Crc16(const std::uint8_t* p, std::size_t n, std::uint16_t uFrom) {
  unsigned c = uFrom;
  // The running CRC is 16 bits wide, so it mixes only with the first two bytes of each eight; the
  // loop below takes the remaining zero to seven.
  for (; n >= 8; p += 8, n -= 8)
    c = kCrc16[7][((c >> 8) ^ p[0]) & 0xFF] ^ kCrc16[6][(c ^ p[1]) & 0xFF] ^ kCrc16[5][p[2]] ^ kCrc16[4][p[3]] ^
        kCrc16[3][p[4]] ^ kCrc16[2][p[5]] ^ kCrc16[1][p[6]] ^ kCrc16[0][p[7]];
  for (; n > 0; ++p, --n) c = ((c << 8) ^ kCrc16[0][((c >> 8) ^ *p) & 0xFF]) & 0xFFFF;
  return static_cast<std::uint16_t>(c);
}

bool AppendRenumbered(const std::uint8_t* p, std::size_t n, std::uint64_t iFrame, std::vector<std::uint8_t>& out) {
  // Sync code with a fixed block size, then the block size and rate codes, the channels and depth.
  if (n < 8 || p[0] != 0xFF || p[1] != 0xF8) return false;
  const int nCoded = CodedLength(p[4]);
  if (nCoded == 0) return false;
  const int iSizeCode = p[2] >> 4, iRateCode = p[2] & 0x0F;
  const int nExtra = (iSizeCode == 6 ? 1 : iSizeCode == 7 ? 2 : 0) +
                     (iRateCode == 12 ? 1 : (iRateCode == 13 || iRateCode == 14) ? 2 : 0);
  const std::size_t nHeader = 4 + static_cast<std::size_t>(nCoded + nExtra);  // before the CRC-8
  // The 3 stands for the CRC-8 and the two CRC-16 bytes. The length is tested first so that
  // p[nHeader] is not read beyond the frame, and out is still untouched at each refusal.
  if (nHeader + 3 > n || Crc8(p, nHeader) != p[nHeader]) return false;
  const std::size_t iStart = out.size();
  out.insert(out.end(), p, p + 4);
  AppendCoded(iFrame, out);
  // These are the optional block size and rate bytes that follow the number.
  out.insert(out.end(), p + 4 + nCoded, p + nHeader);
  out.push_back(Crc8(out.data() + iStart, out.size() - iStart));
  // The body leaves out the old CRC-16, which is dropped without being compared.
  const std::size_t iBody = nHeader + 1, nBody = n - iBody - 2;
  // The header's checks first, then the unchanged body's bytes: one pass over the frame.
  const std::uint16_t uHeader = Crc16(out.data() + iStart, out.size() - iStart);
  out.insert(out.end(), p + iBody, p + iBody + nBody);
  const std::uint16_t uCrc = Crc16(p + iBody, nBody, uHeader);
  out.push_back(static_cast<std::uint8_t>(uCrc >> 8));
  out.push_back(static_cast<std::uint8_t>(uCrc & 0xFF));
  return true;
}

}  // namespace FlacFrameNumber
