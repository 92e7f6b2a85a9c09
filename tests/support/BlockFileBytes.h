/*
 * Builds a block file in memory: a 32-byte header, then the values as doubles. Numbers are taken
 * apart by shifts, low byte first, so the bytes are the same on any machine.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

// Block files byte by byte, for tests that need files the program would never write.
inline void AppendU32(std::vector<std::uint8_t>& bytes, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void AppendDouble(std::vector<std::uint8_t>& bytes, double d) {
  // The bit pattern is written, not a converted number: 1.0 becomes six zero bytes, then F0 and
  // 3F.
  const std::uint64_t v = std::bit_cast<std::uint64_t>(d);
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The count and header length are only written into their fields. Whatever they say, 32 bytes come
// back, so a test can make them disagree with the data.
inline std::vector<std::uint8_t> BlockFileHeader(std::int32_t iCount, std::int32_t iHeaderLength = 32,
                                                 double dOrigin = 0.0, double dStep = 1.0,
                                                 std::uint8_t cDomain = 0, std::uint8_t cReserved = 0) {
  std::vector<std::uint8_t> bytes{'B', 'L', 'O', 'W'};
  AppendU32(bytes, static_cast<std::uint32_t>(iCount));
  AppendU32(bytes, static_cast<std::uint32_t>(iHeaderLength));
  AppendDouble(bytes, dOrigin);
  AppendDouble(bytes, dStep);
  bytes.push_back(cDomain);
  bytes.push_back(cReserved);
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

inline std::vector<std::uint8_t> BlockFile(const std::vector<double>& values) {
  std::vector<std::uint8_t> bytes = BlockFileHeader(static_cast<std::int32_t>(values.size()));
  for (double d : values) AppendDouble(bytes, d);
  return bytes;
}
