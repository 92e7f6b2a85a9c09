#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Ogg streams carry a serial number that the encoder draws at random, so the same samples would give other
// bytes on every run. OggPageSerial sits in the way of an Ogg stream being written, in order: it gives
// every page the serial asked for, with its checksum made anew, and passes each page on once it is whole.
class OggPageSerial {
 public:
  explicit OggPageSerial(std::uint32_t uSerial) : m_uSerial(uSerial) {}

  // The next n bytes of the stream; whole pages go to fnOut. False, and nothing more is taken, when the
  // bytes are no Ogg pages or fnOut fails.
  bool Put(const char* p, std::size_t n, const std::function<bool(const char*, std::size_t)>& fnOut);
  // Bytes taken that are not passed on yet (part of a page).
  std::size_t Pending() const { return m_Page.size(); }

 private:
  std::uint32_t m_uSerial;
  std::vector<char> m_Page;
  bool m_bFailed = false;
};

// The Ogg page checksum (CRC-32, polynomial 0x04C11DB7, unreflected, initial value 0) of n bytes.
std::uint32_t OggChecksum(const unsigned char* p, std::size_t n);
