#pragma once

#include <cmath>
#include <cstdint>
#include <string>

// AIFF files byte by byte, for headers libsndfile would never write: a rate of 0, NaN, infinity, 1e300.
namespace aifftest {

inline std::string Be16(unsigned v) { return {char((v >> 8) & 0xFF), char(v & 0xFF)}; }
inline std::string Be32(std::uint32_t v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }

// The 80-bit extended float AIFF gives its rate in: sign and 15-bit exponent, then a 64-bit mantissa
// with its leading 1.
inline std::string Extended(double d) {
  unsigned uExponent = std::signbit(d) ? 0x8000 : 0;
  std::uint64_t uMantissa = 0;
  if (std::isnan(d)) {
    uExponent |= 0x7FFF;
    uMantissa = 0xC000000000000000ULL;
  } else if (std::isinf(d)) {
    uExponent |= 0x7FFF;
    uMantissa = 0x8000000000000000ULL;
  } else if (d != 0) {
    int iExponent = 0;
    const double dFraction = std::frexp(std::fabs(d), &iExponent);  // 0.5 .. 1
    uExponent |= static_cast<unsigned>(16383 + iExponent - 1);
    uMantissa = static_cast<std::uint64_t>(std::ldexp(dFraction, 64));
  }
  return Be16(uExponent) + Be32(static_cast<std::uint32_t>(uMantissa >> 32)) +
         Be32(static_cast<std::uint32_t>(uMantissa));
}

// A 16-bit mono AIFF of nFrames frames whose COMM chunk gives the rate as sRate (10 bytes).
inline std::string Aiff(const std::string& sRate, unsigned nFrames = 4000) {
  std::string sData;
  for (unsigned i = 0; i < nFrames; ++i) sData += Be16((i * 977) & 0xFFFF);
  const std::string sComm = Be16(1) + Be32(nFrames) + Be16(16) + sRate;
  const std::string sSsnd = Be32(0) + Be32(0) + sData;
  const std::string sBody = "AIFF" + std::string("COMM") + Be32(static_cast<std::uint32_t>(sComm.size())) + sComm +
                            "SSND" + Be32(static_cast<std::uint32_t>(sSsnd.size())) + sSsnd;
  return "FORM" + Be32(static_cast<std::uint32_t>(sBody.size())) + sBody;
}

}  // namespace aifftest
