#include "source/RandomSource.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

// The source is the standard's MT19937 shifted to 31 bits and reduced modulo 32763, whether drawn one by
// one or in batches of any size across the engine's 624-word refills.
TEST(RandomSource, DrawsAreTheStandardMersenneTwisterReduced) {
  for (std::uint32_t uSeed : {0u, 1u, 5489u, 77u, 4294967295u}) {
    SCOPED_TRACE(uSeed);
    std::mt19937 reference(uSeed);
    RandomSource::Seed(uSeed);
    int iDrawn = 0;
    for (int iBatch : {1, 0, 622, 1, 1, 624, 5000, 3, 623, 625, 1, 2048}) {
      std::vector<double> batch(static_cast<std::size_t>(iBatch) + 1, -1.0);
      if (iBatch == 1) batch[0] = RandomSource::Draw();
      else RandomSource::DrawMany(batch.data(), iBatch);
      for (int k = 0; k < iBatch; ++k, ++iDrawn)
        ASSERT_EQ(batch[static_cast<std::size_t>(k)], static_cast<double>((reference() >> 1) % 32763u))
            << "draw " << iDrawn;
      ASSERT_EQ(batch.back(), -1.0) << "written beyond the batch";
    }
  }
}
