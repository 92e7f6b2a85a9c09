#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "block/Block.h"
#include "platform/TCanvas.h"
#include "rhythm/SeamlessCo.h"
#include "tests/support/BlockFileBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestImage.h"

namespace {

std::vector<double> Points(const Block& b) { return std::vector<double>(b.Data(), b.Data() + b.GetSize()); }

}  // namespace

TEST(Import, FilesThatAreNotTakenLeaveTheEnvelopeAsItWas) {
  TempFolder dir;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files = {
      {"flat", BlockFile({0.25, 0.25, 0.25, 0.25})},
      {"one value", BlockFile({0.7})},
      {"foreign", {'R', 'I', 'F', 'F', 0, 0, 0, 0}},
      {"count 0", BlockFileHeader(0)},
      {"NaN", BlockFile({0.0, std::nan(""), 1.0})},
      {"infinity", BlockFile({0.0, kInf, 1.0})},
      {"-infinity", BlockFile({-kInf, 0.0})},
      {"range beyond the doubles", BlockFile({-1e308, 1e308})},
      {"range too narrow to invert", BlockFile({0.0, 5e-324})},
  };
  for (const auto& [sWhy, bytes] : files) {
    WriteBytes(dir / "f.env", bytes);
    SeamlessCo env(369, 0.5);
    env.SetSeam(0.125);
    EXPECT_FALSE(env.Import((dir / "f.env").c_str())) << sWhy;
    std::vector<double> expected(370, 0.5);
    expected[369] = 0.125;
    EXPECT_EQ(Points(env), expected) << sWhy;
  }
  SeamlessCo env(369, 0.5);
  EXPECT_FALSE(env.Import((dir / "missing.env").c_str()));
}

// A saved envelope (W + 1 values) comes back point for point when it spans 0..1; the seam becomes 0.
TEST(Import, SavedEnvelopeComesBackExactly) {
  TempFolder dir;
  SeamlessCo saved(369, 0.0);
  for (int i = 0; i < 369; ++i) saved[i] = std::fmod(i * 0.618034, 1.0);
  saved[3] = 0.0;
  saved[7] = 1.0;
  saved.SetSeam(0.5);
  ASSERT_TRUE(saved.Save((dir / "e.env").c_str()));

  TestImage img(369, 145);
  SeamlessCo env(&img, 0.5);
  env.Redraw();
  ASSERT_TRUE(env.Import((dir / "e.env").c_str()));
  std::vector<double> expected = Points(saved);
  expected[369] = 0.0;
  EXPECT_EQ(Points(env), expected);
  // Redrawn: column 7 reaches the top of the band, where the flat line was not.
  EXPECT_EQ(img.Pixel(7, 17), clBlack);
}

// Ten values spread onto points trunc(j * 36.9) and eased between; a value that normalises to 0 is a gap
// that is filled from its neighbours, and the points after the last value stay 0.
TEST(Import, FewerValuesAreSpreadAndEased) {
  TempFolder dir;
  const std::vector<double> file = {3, 5, 4, 8, 6, 1, 7, 9, 2, 5};  // 1 at j = 5 normalises to 0
  WriteBytes(dir / "ten.env", BlockFile(file));
  SeamlessCo env(369, 0.5);
  env.SetSeam(0.9);
  ASSERT_TRUE(env.Import((dir / "ten.env").c_str()));

  const int kPlaces[] = {0, 36, 73, 110, 147, 184, 221, 258, 295, 332};
  for (int j = 0; j < 10; ++j) {
    if (j == 5) continue;
    EXPECT_EQ(env[kPlaces[j]], (file[j] - 1) * (1 / 8.0)) << j;
  }
  // Point 184 lies midway between 147 (0.625) and 221 (0.75).
  EXPECT_DOUBLE_EQ(env[184], 0.6875);
  for (int i = 37; i <= 73; ++i) EXPECT_GT(env[i - 1], env[i]) << i;  // eased from 0.5 down to 0.375
  for (int i = 333; i < 370; ++i) EXPECT_EQ(env[i], 0.0) << i;
}

TEST(Import, MoreValuesArePicked) {
  TempFolder dir;
  std::vector<double> file(1000);
  for (int j = 0; j < 1000; ++j) file[j] = (j * 7919) % 1000 - 300.0;
  WriteBytes(dir / "k.env", BlockFile(file));
  SeamlessCo env(369, 0.5);
  ASSERT_TRUE(env.Import((dir / "k.env").c_str()));
  for (int i = 0; i < 369; ++i) {
    const int j = static_cast<int>(std::floor(i * (1000.0 / 369)));
    ASSERT_EQ(env[i], (file[j] + 300.0) * (1 / 999.0)) << i;
  }
  EXPECT_EQ(env[369], 0.0);
}

TEST(Import, ShortFileIsImportedWithItsZeros) {
  TempFolder dir;
  std::vector<std::uint8_t> bytes = BlockFileHeader(5);
  for (double d : {2.0, 4.0, 3.0}) AppendDouble(bytes, d);
  WriteBytes(dir / "short.env", bytes);
  SeamlessCo env(369, 0.5);
  ASSERT_TRUE(env.Import((dir / "short.env").c_str()));
  // 2, 4, 3, 0, 0 normalised by 4: 0.5, 1, 0.75 at points 0, 73, 147; the zeros are gaps.
  EXPECT_EQ(env[0], 0.5);
  EXPECT_EQ(env[73], 1.0);
  EXPECT_EQ(env[147], 0.75);
  EXPECT_EQ(env[148], 0.0);
}
