/*
 * Emits a 44-byte header and then the samples in one forward pass, with both size fields worked
 * out beforehand from the sample count, so nothing is patched afterwards.
 */
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// Writes a 16-bit PCM file of interleaved samples (frames of iChannels values).
inline void WriteWav(const std::string& sPath, const std::vector<std::int16_t>& samples, int iChannels,
                     int iRate = 44100) {
  std::ofstream f(sPath, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const std::uint32_t uData = static_cast<std::uint32_t>(samples.size() * 2);
  f.write("RIFF", 4);
  // Counts what follows this field, 44 header bytes less the first 8, plus the data: 100 samples
  // give 236.
  u32(36 + uData);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<std::uint16_t>(iChannels));
  u32(static_cast<std::uint32_t>(iRate));
  // Bytes per second: stereo at 44100 gives 176400.
  u32(static_cast<std::uint32_t>(iRate * iChannels * 2));
  u16(static_cast<std::uint16_t>(iChannels * 2));
  u16(16);
  f.write("data", 4);
  u32(uData);
  f.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(uData));
}
