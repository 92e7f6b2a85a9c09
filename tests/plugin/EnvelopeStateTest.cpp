// The envelope as the plugin's saved text.
#include "plugin/EnvelopeState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Every value comes back with its bits, awkward ones included.
TEST(EnvelopeState, TextKeepsEveryBit) {
  EnvelopePoints points{};
  for (std::size_t i = 0; i < points.size(); ++i) points[i] = std::sin(0.37 * i) / 3;
  points[0] = -0.0;
  points[1] = 4.9e-324;
  points[2] = 1e300;
  points[369] = 0.1;
  EnvelopePoints read{};
  ASSERT_TRUE(EnvelopeFromText(EnvelopeText(points), read));
  EXPECT_EQ(std::memcmp(read.data(), points.data(), sizeof points), 0);
}

// Anything but exactly the 370 finite numbers leaves the points as they were.
TEST(EnvelopeState, OtherTextLeavesThePoints) {
  EnvelopePoints points{};
  points.fill(0.25);
  const std::string sGood = EnvelopeText(points);
  const std::string sShort = sGood.substr(0, sGood.rfind(' '));
  std::string sNan = sGood;
  sNan.replace(0, 4, "nan ");
  for (const std::string& sBad : {std::string(), sShort, sGood + " 0.25", sGood + "x", sNan,
                                  "0,25" + sGood.substr(4), sGood + " ", " " + sGood}) {
    EnvelopePoints kept{};
    kept.fill(0.75);
    EXPECT_FALSE(EnvelopeFromText(sBad, kept)) << sBad.substr(0, 40);
    EXPECT_EQ(kept[0], 0.75);
  }
}

}  // namespace
