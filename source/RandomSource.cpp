#include "source/RandomSource.h"

#include <ctime>
#include <random>

namespace {

// mt19937's 32-bit output shifted to 31 bits: uniform non-negative 31-bit integers.
std::mt19937& Generator() {
  static std::mt19937 generator(1u);
  return generator;
}

}  // namespace

namespace RandomSource {

void Seed(std::uint32_t uSeed) { Generator().seed(uSeed); }

void SeedFromClock() { Seed(static_cast<std::uint32_t>(std::time(nullptr))); }

int Draw() { return static_cast<int>((Generator()() >> 1) % 32763u); }

}  // namespace RandomSource
