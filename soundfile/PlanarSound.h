#pragma once

#include <vector>

// A sound as the command line holds it beyond the window's 16-bit mono: one array of doubles per channel,
// in 16-bit units (full scale is 32768: a 16-bit sample s is s, a 24-bit one s / 256, a float f f × 32768).
struct PlanarSound {
  int iRate = 0;
  std::vector<std::vector<double>> channels;

  int Channels() const { return static_cast<int>(channels.size()); }
  int Frames() const { return channels.empty() ? 0 : static_cast<int>(channels[0].size()); }
};
