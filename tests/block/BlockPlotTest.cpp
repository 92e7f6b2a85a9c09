#include <gtest/gtest.h>

#include <clocale>
#include <initializer_list>
#include <string>
#include <vector>

#include "block/Block.h"
#include "tests/support/BlockValues.h"
#include "platform/TCanvas.h"
#include "tests/support/TestImage.h"

namespace {

// Label strips are 13 + 4 pixels high with the canvas's 13-pixel text.
constexpr int kStrip = 17;

int Count(const TestImage& img, const TRect& r, TColor c) {
  int n = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) n += img.Pixel(x, y) == c;
  return n;
}

std::vector<int> BlackRows(const TestImage& img, int x) {
  std::vector<int> rows;
  for (int y = 0; y < img.Height(); ++y)
    if (img.Pixel(x, y) == clBlack) rows.push_back(y);
  return rows;
}

using Texts = std::vector<std::pair<std::pair<int, int>, std::string>>;
Texts TextsOf(TestImage& img) {
  Texts t;
  for (const auto& text : img.Recording().m_Texts) {
    EXPECT_EQ(text.cBrush, clWhite) << text.sText;
    t.push_back({{text.x, text.y}, text.sText});
  }
  return t;
}

}  // namespace

// The rhythm strip at start: 369 points of 0.5 over 369 x 145, range 0..1, no grid.
TEST(BlockPlot, EnvelopeStripAtStart) {
  TestImage img(369, 145);
  Block b(370);
  b.Fill(0.5);
  b[369] = 0.0;  // a seam that is not drawn
  b.Plot(&img, 0, 368, 0.0, 1.0, 0, 0);

  const int iBandBottom = 145 - kStrip;  // row 128, the row of the lower value, stays white
  EXPECT_EQ(Count(img, {0, 0, 369, kStrip}, clWhite), 369 * kStrip);
  EXPECT_EQ(Count(img, {0, iBandBottom, 369, 145}, clWhite), 369 * (145 - iBandBottom));
  // One pixel per column at row trunc(0.5 * 111 + 17) = 72, the rest of the band light grey.
  for (int x = 0; x < 369; ++x) ASSERT_EQ(BlackRows(img, x), std::vector<int>{72}) << x;
  EXPECT_EQ(Count(img, {0, kStrip, 369, iBandBottom}, clSilver), 369 * (iBandBottom - kStrip - 1));
  EXPECT_EQ(TextsOf(img), (Texts{{{5, 2}, "1"}, {{5, 130}, "0"}}));
}

// Columns share their boundary element: 21 elements over 10 columns, sx = 0.5, column c covers 2c..2c+2.
TEST(BlockPlot, OneStrokePerColumnOverSharedBoundaries) {
  TestImage img(10, 50);
  Block b(21);
  b[4] = 1.0;
  b.Draw(img.Canvas(), TRect{0, 3, 10, 48}, 0, -1, 0.0, 1.0, 0, 0, false);
  // Band rows 20..30, value 1 at row 20, value 0 at row 31 (the kept row of the lower value).
  std::vector<int> full;
  for (int y = 20; y < 31; ++y) full.push_back(y);
  for (int x = 0; x < 10; ++x) {
    const bool bSpike = x == 1 || x == 2;
    EXPECT_EQ(BlackRows(img, x), bSpike ? full : std::vector<int>{31}) << x;
  }
}

// A long block costs one stroke per column, whatever its length.
TEST(BlockPlot, LongBlockIsDrawnWithOneStrokePerColumn) {
  struct CountingCanvas : PixelCanvas {
    using PixelCanvas::PixelCanvas;
    void LineTo(int x, int y) override {
      ++m_iLines;
      PixelCanvas::LineTo(x, y);
    }
    int m_iLines = 0;
  };
  std::vector<std::uint32_t> pixels(369 * 145);
  CountingCanvas canvas(pixels.data(), 369, 145, 369);
  Block b(1000000);
  for (int i = 0; i < b.GetSize(); ++i) b[i] = i % 1000;
  b.Draw(&canvas, TRect{0, 0, 369, 145}, 0, -1, 0.0, 0.0, 0, 0, false);
  EXPECT_EQ(canvas.m_iLines, 369);
  // Every column holds a whole cycle: a full-height stroke.
  for (int x = 0; x < 369; x += 50) EXPECT_EQ(canvas.Pixel(x, kStrip), clBlack) << x;
}

// Ten elements in a 200-pixel-wide rectangle: a polyline through x = trunc(k * 200/9) + L with a small
// circle at every point; at 27 pixels (sx = 3) the circles are left out.
TEST(BlockPlot, ShortBlockIsAPolylineWithMarkers) {
  Block b(10);
  for (int k = 0; k < 10; ++k) b[k] = k / 9.0;
  for (const int iWidth : {200, 27}) {
    TestImage img(240, 150);
    const TRect r{10, 5, 10 + iWidth, 150};
    b.Draw(img.Canvas(), r, 0, -1, 0.0, 1.0, 0, 0, false);
    const float sx = static_cast<float>(iWidth) / 9;
    const float sy = 145 - 2 * kStrip;
    for (int k = 0; k < 9; ++k) {  // the last point lies on the right edge, outside the rectangle
      const int x = static_cast<int>(k * sx + 10);
      const int y = static_cast<int>((1.0 - b[k]) * sy + 5 + kStrip);
      EXPECT_EQ(img.Pixel(x, y), clBlack) << iWidth << " point " << k;
      // A ring pixel that the line, rising to the right, does not touch.
      const TColor cBare = k == 0 ? clWhite : clSilver;  // left of point 0 lies outside the rectangle
      EXPECT_EQ(img.Pixel(x - 2, y), iWidth == 200 ? clBlack : cBare) << iWidth << " point " << k;
      if (iWidth == 200) {
        EXPECT_EQ(img.Pixel(x, y - 2), clBlack) << k;
        EXPECT_EQ(img.Pixel(x - 2, y - 2), cBare) << k;  // the box's corner
      }
    }
  }
}

// -2 and 1 under automatic scaling: the range becomes -2..2, the zero line runs through the middle of the
// band, and no labels are written.
TEST(BlockPlot, AutomaticScalingIsSymmetricAroundZero) {
  TestImage img(369, 145);
  Block b = MakeBlock({-2, 1});
  b.Plot(&img, 0.0, 0.0, 0, 0);
  // sy = 111 / 4 = 27.75: zero line at 17 + trunc(2 * 27.75) = 72; y(-2) = 128, y(1) = 44.
  EXPECT_EQ(img.Pixel(300, 72), clGray);
  EXPECT_EQ(img.Pixel(300, 71), clSilver);
  EXPECT_EQ(img.Pixel(0, 128), clBlack);
  EXPECT_EQ(img.Pixel(367, 44), clBlack);   // the end point's circle, drawn over the line
  EXPECT_EQ(img.Pixel(368, 44), clSilver);  // and filled with the band's brush
  EXPECT_TRUE(img.Recording().m_Texts.empty());
}

// The same block with the range -2..1 set by the caller: the zero line one third down the band, at
// T + m + trunc(sy), and the labels of both edges.
TEST(BlockPlot, CallersRangeKeepsItsZeroLineAndLabels) {
  TestImage img(369, 145);
  Block b = MakeBlock({-2, 1});
  b.Plot(&img, -2.0, 1.0, 0, 0);
  EXPECT_EQ(img.Pixel(300, kStrip + 37), clGray);  // sy = 111 / 3
  EXPECT_EQ(img.Pixel(300, kStrip + 38), clSilver);
  EXPECT_EQ(img.Pixel(0, 128), clBlack);
  EXPECT_EQ(img.Pixel(367, kStrip), clBlack);
  EXPECT_EQ(TextsOf(img), (Texts{{{5, 2}, "1"}, {{5, 130}, "-2"}}));
}

// With iNx 4 and iNy 2: a light grey frame round a white band, three dotted vertical lines and one dotted
// horizontal line; a constant block under automatic scaling adds nothing else.
TEST(BlockPlot, GridFrame) {
  for (const bool bConstant : {false, true}) {
    TestImage img(369, 145);
    Block b(369);
    b.Fill(bConstant ? 3.0 : 0.9);
    b.Plot(&img, 0.0, bConstant ? 0.0 : 1.0, 4, 2);
    EXPECT_EQ(img.Pixel(1, 127), clSilver);    // frame, bottom row
    EXPECT_EQ(img.Pixel(368, 100), clSilver);  // frame, right column
    EXPECT_EQ(img.Pixel(50, 100), clWhite);    // inside the band
    for (const int x : {92, 184, 276}) {       // trunc(369/4 * j)
      EXPECT_EQ(img.Pixel(x, 21), clGray) << x;
      EXPECT_EQ(img.Pixel(x, 22), clWhite) << x;
      EXPECT_EQ(img.Pixel(x, 127), clGray) << x;
    }
    EXPECT_EQ(img.Pixel(0, 72), clGray);  // 17 + trunc(111/2), dotted from the left edge
    EXPECT_EQ(img.Pixel(1, 72), clWhite);
    EXPECT_EQ(img.Pixel(2, 72), clGray);
    EXPECT_EQ(Count(img, {0, 0, 369, 145}, clGray), 3 * 56 + 185);
    EXPECT_EQ(Count(img, {0, 0, 369, 145}, clBlack), bConstant ? 0 : 369);
    EXPECT_EQ(img.Recording().m_Texts.size(), bConstant ? 0u : 2u);
  }
}

TEST(BlockPlot, ConstantBlockShowsOnlyTheBand) {
  TestImage img(369, 145);
  Block b(369);
  b.Fill(-4.0);
  b.Plot(&img, 0.0, 0.0, 0, 0);
  EXPECT_EQ(Count(img, {0, kStrip, 369, 128}, clSilver), 369 * 111);
  EXPECT_EQ(Count(img, {0, 0, 369, 145}, clWhite), 369 * (145 - 111));
}

TEST(BlockPlot, LabelsInGeneralFormatWithTheLocaleSeparator) {
  Block b = MakeBlock({0, 1});
  struct Case {
    double dLow, dHigh;
    bool bLog;
    const char* pszLow;
    const char* pszHigh;
  };
  const Case kCases[] = {
      {0.5, 1e20, false, "0.5", "1e+20"},
      {-0.1, 123456789012345678.0, false, "-0.1", "1.23456789012346e+17"},
      {0.0, 2.0, true, "1", "100"},
      {-1.0, 0.5, true, "0.1", "3.16227766016838"},
  };
  for (const Case& c : kCases) {
    TestImage img(100, 60);
    b.Draw(img.Canvas(), TRect{0, 0, 100, 60}, 0, 1, c.dLow, c.dHigh, 0, 0, c.bLog);
    EXPECT_EQ(TextsOf(img), (Texts{{{5, 2}, c.pszHigh}, {{5, 60 - kStrip + 2}, c.pszLow}}));
  }
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "scripts/install-deps generates it";
  TestImage img(100, 60);
  b.Draw(img.Canvas(), TRect{0, 0, 100, 60}, 0, 1, -0.25, 1.5, 0, 0, false);
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(TextsOf(img), (Texts{{{5, 2}, "1,5"}, {{5, 60 - kStrip + 2}, "-0,25"}}));
}

TEST(BlockPlot, TwoElementsAreEnough) {
  TestImage img(50, 60);
  Block b = MakeBlock({0, 1});
  b.Plot(&img, 0.0, 1.0, 0, 0);
  EXPECT_GT(Count(img, {0, 0, 50, 60}, clBlack), 0);
}

TEST(BlockPlotDeathTest, ChecksStopWithTheirDesignedTexts) {
  TestImage img(50, 60);
  Block one = MakeBlock({1});
  EXPECT_DEATH(one.Plot(&img, 0.0, 1.0, 0, 0), "Assertion failed: kd < kf, file Block, line [0-9]+");
  Block empty;
  EXPECT_DEATH(empty.Plot(&img, 0.0, 1.0, 0, 0), "Assertion failed: m_iSize, file Block, line [0-9]+");
  // A power block ends at m_iSize / 2 - 1: of three elements only element 0.
  Block power = MakeBlock({1, 2, 3});
  power.Domain() = dmPower;
  EXPECT_DEATH(power.Plot(&img, 0.0, 1.0, 0, 0), "kd < kf");
}
