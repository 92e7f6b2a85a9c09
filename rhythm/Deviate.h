#pragma once

#include "source/RandomSource.h"

// A value varied at random around itself: value * ((u - 0.5) * dev + 1), u = r * (1 / 32763) with r the
// next draw of the shared random source (0 .. 32762), so 0 <= u < 1. dev = 0 gives exactly value; dev =
// 0.1 a factor in [0.95, 1.05). Every call advances the shared source by one draw.
inline double Deviate(double dDev, double dValue) {
  const double u = RandomSource::Draw() * (1.0 / 32763);
  return dValue * ((u - 0.5) * dDev + 1);
}
