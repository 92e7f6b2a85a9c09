#pragma once

#include <cstdint>

// The wave-output device as the signal sees it: our own plain records in place of the platform's.
using MMRESULT = unsigned int;  // 0 = success

struct WAVEHDR {
  char* lpData = nullptr;              // the buffer
  std::uint32_t dwBufferLength = 0;    // its length in bytes
  std::uint32_t dwFlags = 0;
  std::uint32_t dwLoops = 0;
};

class TWaveOut;
using HWAVEOUT = TWaveOut*;
