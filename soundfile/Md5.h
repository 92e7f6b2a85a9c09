#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The MD5 digest of bytes given a piece at a time, as FLAC's stream header holds it for the samples.
class Md5 {
 public:
  Md5();
  void Add(const void* pData, std::size_t nBytes);
  // The digest of everything added; the object is spent after.
  std::array<std::uint8_t, 16> Finish();

 private:
  void Block(const std::uint8_t* p);

  std::uint32_t m_State[4];
  std::uint64_t m_nBytes = 0;
  std::uint8_t m_Pending[64];
};
