/*
 * Checks how an envelope's point count is taken from an image or a number, that one seam point
 * follows the counted ones, and how ValueAt turns a phase into a value by clamping it and
 * interpolating between neighbouring points.
 */
#include "rhythm/SeamlessCo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/TestImage.h"

TEST(MorphCoeffs, CountComesFromTheImageWhenNotGiven) {
  TestImage image(100, 20);
  MorphCoeffs curve(0, &image, 0.25);
  EXPECT_EQ(curve.GetCount(), 100);
  EXPECT_EQ(curve.GetSize(), 100);
  EXPECT_EQ(curve.Sum(), 25.0);
}

TEST(SeamlessCo, StripEnvelopeHasOneSeamPointMore) {
  TestImage strip(369, 145);
  SeamlessCo env(&strip, 0.5);
  EXPECT_EQ(env.GetSize(), 370);
  EXPECT_EQ(env.GetCount(), 369);
  // 370 points of 0.5 make 185, so the seam point is filled and summed like the others.
  EXPECT_EQ(env.Sum(), 185.0);
  SeamlessCo bare(369, 0.5);
  EXPECT_EQ(bare.GetSize(), 370);
  EXPECT_EQ(bare.GetImage(), nullptr);
  env.SetCount(10);  // the count only, never the array
  EXPECT_EQ(env.GetCount(), 10);
  EXPECT_EQ(env.GetSize(), 370);
}

TEST(SeamlessCo, ValueAtClampsAndInterpolates) {
  SeamlessCo env(369, 0.0);
  for (int i = 0; i < env.GetSize(); ++i) env[i] = i;
  // The ramp leaves 369 in the last point; 1000 shows that phase 1 reads what SetSeam stored.
  env.SetSeam(1000.0);
  EXPECT_EQ(env.ValueAt(-0.3), 0.0);
  EXPECT_EQ(env.ValueAt(std::nan("")), 0.0);
  EXPECT_EQ(env.ValueAt(1.7), 1000.0);
  EXPECT_EQ(env.ValueAt(1.0), 1000.0);
  EXPECT_EQ(env.ValueAt(0.5), 184.5);  // mean of points 184 and 185
  env[184] = 0.3;
  env[185] = 0.9;
  EXPECT_DOUBLE_EQ(env.ValueAt(0.5), 0.6);
}

TEST(SeamlessCo, ValueAtHoldsTheWeightInSinglePrecision) {
  SeamlessCo env(3, 0.0);  // 4 points at phases 0, 1/3, 2/3, 1
  env[1] = 1.0;
  const double dPhase = 0.1;
  // The product is rounded to float at this place because EXPECT_EQ below allows no tolerance.
  const float t = static_cast<float>((dPhase - 0.0 / 3) * 3);
  EXPECT_EQ(env.ValueAt(dPhase), 1.0 * t + 0.0 * (1 - t));
  EXPECT_NE(env.ValueAt(dPhase), 0.3);  // a double weight would give 0.3 here
}
