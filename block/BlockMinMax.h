#pragma once

#include <cstdint>

// The extremes of a block range and where they first occur.
struct BlockMinMax {
  double dMax;
  double dMin;
  std::int32_t iMaxPos;
  std::int32_t iMinPos;
};
