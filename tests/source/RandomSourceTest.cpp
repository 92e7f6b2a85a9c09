#include "source/RandomSource.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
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

// A thread's own state takes every call while in place and leaves the shared source where it was, also
// while another thread draws from its own state at the same time; each sequence is the one a seed gives.
TEST(RandomSource, ThreadSourceKeepsEachSequenceApart) {
  const auto drawn = [](std::uint32_t uSeed, int n) {
    RandomSource::Seed(uSeed);
    std::vector<int> v(n);
    for (int& r : v) r = RandomSource::Draw();
    return v;
  };
  const std::vector<int> a = drawn(11, 3000), b = drawn(22, 3000), shared = drawn(33, 10);
  RandomSource::Seed(33);
  RandomSource::Draw();  // the shared source one draw in

  std::vector<int> gotA(3000), gotB(3000);
  const auto run = [&](std::uint32_t uSeed, std::vector<int>& got) {
    RandomSource::State own{};
    RandomSource::ThreadSource use(own);
    RandomSource::Seed(uSeed);
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (i == 1000) {  // saved and restored within the thread's own state
        const RandomSource::State kept = RandomSource::Save();
        RandomSource::Draw();
        RandomSource::Restore(kept);
      }
      double d = 0;
      if (i % 2) RandomSource::DrawMany(&d, 1);
      else d = RandomSource::Draw();
      got[i] = static_cast<int>(d);
    }
  };
  std::thread other(run, 22u, std::ref(gotB));
  run(11, gotA);
  other.join();
  EXPECT_EQ(gotA, a);
  EXPECT_EQ(gotB, b);
  EXPECT_EQ(RandomSource::Draw(), shared[1]);
}
