#include "rhythm/TestPattern.h"

#include <gtest/gtest.h>

#include "platform/TCanvas.h"
#include "rhythm/SeamlessCo.h"
#include "tests/support/TestImage.h"

TEST(TestPattern, FourPointsEasedCyclically) {
  SeamlessCo env(369, 0.5);
  env.SetSeam(0.3);
  SetTestPattern(env);
  EXPECT_EQ(env[0], 1.0);
  EXPECT_EQ(env[92], 0.1);
  EXPECT_EQ(env[184], 0.7);
  EXPECT_EQ(env[276], 0.2);
  EXPECT_DOUBLE_EQ(env[46], 0.55);
  EXPECT_DOUBLE_EQ(env[138], 0.4);
  EXPECT_DOUBLE_EQ(env[230], 0.45);
  // After 276 the curve rises toward 1.0 as if point 369 held it.
  EXPECT_NEAR(env[322], 0.5935, 5e-5);
  EXPECT_NEAR(env[368], 0.99972, 5e-6);
  for (int i = 277; i < 369; ++i) EXPECT_GT(env[i], env[i - 1]) << i;
  EXPECT_EQ(env[369], 0.3);  // the seam keeps its value
}

TEST(TestPattern, IsDrawnIntoTheStrip) {
  TestImage img(369, 145);
  SeamlessCo env(&img, 0.5);
  SetTestPattern(env);
  EXPECT_EQ(img.Pixel(0, 17), clBlack);  // point 0 = 1.0 at the top of the band
  EXPECT_NE(img.Pixel(200, 72), clBlack);
}
