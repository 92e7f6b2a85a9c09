/*
 * Checks the named envelope shapes point by point on a SeamlessCo of 369 editable points and a
 * seam. A name is looked up to give an EnvelopeShape, which SetEnvelopeShape then writes into the
 * envelope. The results are compared with separately written formulas, with values worked out by
 * hand, with SetTestPattern and with the pixels of a test image. Each test builds its own
 * envelopes, so the order of the tests does not matter.
 */
#include "rhythm/EnvelopeShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/TCanvas.h"
#include "rhythm/SeamlessCo.h"
#include "rhythm/TestPattern.h"
#include "tests/support/TestImage.h"

// Every point of every shape, exactly as the formulas give it in double with phi = i / 369; the seam
// keeps whatever it held.
TEST(EnvelopeShapes, EveryPointExactlyAndTheSeamKept) {
  const double pi = std::numbers::pi;
  struct Case {
    const char* pszName;
    double (*fnValue)(double phi, double pi);
  };
  const Case cases[] = {
      {"flat", [](double, double) { return 0.5; }},
      {"sine", [](double phi, double pi) { return 0.5 - 0.5 * std::cos(2 * pi * phi); }},
      {"triangle", [](double phi, double) { return 1 - std::fabs(2 * phi - 1); }},
      {"saw-up", [](double phi, double) { return phi; }},
      {"saw-down", [](double phi, double) { return 1 - phi; }},
      {"square", [](double phi, double) { return phi < 0.5 ? 1.0 : 0.0; }},
      {"pulse", [](double phi, double) { return phi < 0.25 ? 1.0 : 0.0; }},
      {"decay", [](double phi, double) { return std::exp(-5 * phi); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    // Starts as Test, which is not in the table, so a lookup that reports success without writing
    // its result gives the wrong points.
    EnvelopeShape eShape = EnvelopeShape::Test;
    ASSERT_TRUE(EnvelopeShapeFromName(c.pszName, eShape));
    // The fill differs from the 0.5 of "flat", so a shape that wrote nothing would fail there too.
    SeamlessCo env(369, 0.25);
    env.SetSeam(0.3);
    SetEnvelopeShape(env, eShape);
    ASSERT_EQ(env.GetSize(), 370);
    for (int i = 0; i < 369; ++i) ASSERT_EQ(env[i], c.fnValue(i / 369.0, pi)) << i;
    EXPECT_EQ(env[369], 0.3);
  }
}

// Where the shapes cross over, counted without the formulas: 369 is odd, so no point lies at phi 0.5.
TEST(EnvelopeShapes, EdgesFallOnTheRightPoints) {
  const auto shaped = [](EnvelopeShape eShape) {
    SeamlessCo env(369, 0.5);
    SetEnvelopeShape(env, eShape);
    return std::vector<double>(env.Data(), env.Data() + env.GetSize());
  };
  const std::vector<double> square = shaped(EnvelopeShape::Square), pulse = shaped(EnvelopeShape::Pulse);
  EXPECT_EQ(square[184], 1.0);  // 184 / 369 < 0.5
  EXPECT_EQ(square[185], 0.0);
  EXPECT_EQ(pulse[92], 1.0);  // 92 / 369 < 0.25
  EXPECT_EQ(pulse[93], 0.0);
  const std::vector<double> triangle = shaped(EnvelopeShape::Triangle), sine = shaped(EnvelopeShape::Sine);
  EXPECT_EQ(triangle[0], 0.0);
  EXPECT_EQ(sine[0], 0.0);
  // Both are 368 / 369 on paper, but come from opposite sides of the fold, so rounding may differ
  // in the last bits.
  EXPECT_DOUBLE_EQ(triangle[184], triangle[185]);  // symmetric about phi 0.5
  // Point 184 is 1/738 of a period short of the peak, which leaves it about 1.8e-5 below 1.
  EXPECT_NEAR(sine[184], 1.0, 2e-5);
  EXPECT_EQ(shaped(EnvelopeShape::SawDown)[0], 1.0);
  EXPECT_EQ(shaped(EnvelopeShape::Decay)[0], 1.0);
  // The last point is at phi 368 / 369, not 1, so it is still about 9.2e-5 above exp(-5).
  EXPECT_NEAR(shaped(EnvelopeShape::Decay)[368], std::exp(-5.0), 1e-4);
}

TEST(EnvelopeShapes, TestIsTheTestPatternAndNamesRoundTrip) {
  SeamlessCo viaShape(369, 0.5), viaButton(369, 0.5);
  // Equal seams let the loop below compare all 370 values.
  viaShape.SetSeam(0.7);
  viaButton.SetSeam(0.7);
  SetEnvelopeShape(viaShape, EnvelopeShape::Test);
  SetTestPattern(viaButton);
  for (int i = 0; i < 370; ++i) ASSERT_EQ(viaShape[i], viaButton[i]) << i;

  for (const EnvelopeShapeName& entry : kEnvelopeShapes) {
    EnvelopeShape eShape = EnvelopeShape::Flat;
    EXPECT_TRUE(EnvelopeShapeFromName(entry.pszName, eShape)) << entry.pszName;
    EXPECT_EQ(eShape, entry.eShape) << entry.pszName;
  }
  EnvelopeShape eShape = EnvelopeShape::Decay;
  // Names must match whole, in case, hyphen and length, and a failed lookup leaves eShape
  // untouched.
  for (const char* pszWrong : {"", "Sine", "saw_up", "sawup", "square ", "tests"})
    EXPECT_FALSE(EnvelopeShapeFromName(pszWrong, eShape)) << pszWrong;
  EXPECT_EQ(eShape, EnvelopeShape::Decay);
}

TEST(EnvelopeShapes, AreDrawnIntoTheStrip) {
  TestImage img(369, 145);
  SeamlessCo env(&img, 0.5);
  // No Redraw follows, so setting the shape must itself draw.
  SetEnvelopeShape(env, EnvelopeShape::Square);
  EXPECT_EQ(img.Pixel(10, 17), clBlack);  // 1.0 at the top of the band
  EXPECT_NE(img.Pixel(300, 17), clBlack);
}
