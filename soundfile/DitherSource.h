#pragma once

#include <cstdint>

// Triangular (TPDF) dither of ±1 LSB from a generator of its own, so that dithering never takes a draw
// from the shared random source the rhythm pass uses. Counter-based (SplitMix64 of the seed and the
// sample's place): sample i gets the same dither in whatever order the samples are made.
class DitherSource {
 public:
  explicit DitherSource(std::uint64_t uSeed) : m_uSeed(uSeed) {}

  // The difference of two uniform values in [0, 1): triangular on (-1, 1), in LSB.
  double At(std::uint64_t i) const { return Uniform(2 * i) - Uniform(2 * i + 1); }

 private:
  double Uniform(std::uint64_t k) const {
    std::uint64_t z = m_uSeed + (k + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
  }

  std::uint64_t m_uSeed;
};
