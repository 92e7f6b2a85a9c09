#pragma once

#include <initializer_list>
#include <vector>

#include "block/Block.h"

// A block holding the given values, and the values a block holds.
inline Block MakeBlock(std::initializer_list<double> values) {
  Block b(static_cast<int>(values.size()));
  int i = 0;
  for (double v : values) b[i++] = v;
  return b;
}

inline std::vector<double> Values(const Block& b) { return std::vector<double>(b.Data(), b.Data() + b.GetSize()); }
