#include <gtest/gtest.h>

#include <vector>

#include "platform/TCanvas.h"
#include "rhythm/EnvelopeDrag.h"
#include "rhythm/MorphCoeffs.h"
#include "rhythm/SeamlessCo.h"
#include "tests/support/TestImage.h"

namespace {

std::vector<double> Points(const Block& b) { return std::vector<double>(b.Data(), b.Data() + b.GetSize()); }

// The main window's strip and its envelope: 369 editable points of 0.5 and the seam.
struct Strip {
  TestImage img{369, 145};
  SeamlessCo env{&img, 0.5};
};

}  // namespace

TEST(EnvelopeEdit, SetPointMapsThePositionToAPointAndAValue) {
  struct Case {
    int x, y;
    int iPoint;
    double dValue;
  };
  const Case kCases[] = {
      {-5, 30, 0, 1 - 30.0 / 144},  // left of the image: point 0
      {400, 30, 368, 1 - 30.0 / 144},  // right of it: the last editable point, never the seam
      {369, 30, 368, 1 - 30.0 / 144},
      {100, 0, 100, 1.0},           // top row
      {100, 144, 100, 0.0},         // bottom row
      {100, -10, 100, 1 + 10.0 / 144},  // above the image: more than 1
      {100, 200, 100, 1 - 200.0 / 144},
  };
  for (const Case& c : kCases) {
    Strip s;
    s.env.SetSeam(0.25);
    std::vector<double> expected = Points(s.env);
    expected[c.iPoint] = c.dValue;
    s.env.SetPoint(c.x, c.y);
    EXPECT_EQ(Points(s.env), expected) << c.x << ", " << c.y;
  }
}

TEST(EnvelopeEdit, ColumnsSpreadOverTheImageWidth) {
  TestImage img(200, 50);
  MorphCoeffs curve(100, &img, 0.0);  // two pixel columns per point
  curve.SetPoint(5, 0);
  curve.SetPoint(199, 49);
  curve.SetPoint(198, 0);
  EXPECT_EQ(curve[2], 1.0);
  EXPECT_EQ(curve[99], 1.0);
  EXPECT_EQ(curve.Sum(), 2.0);
}

TEST(EnvelopeEdit, EveryChangeIsDrawnAtOnce) {
  Strip s;
  s.env.Redraw();  // as the window does once it is built: a flat line at half height
  EXPECT_EQ(s.img.Pixel(100, 72), clBlack);
  EXPECT_EQ(s.img.Recording().m_Texts.size(), 2u);
  s.env.SetPoint(100, 0);
  // The column covers points 100 and 101: a stroke from the top of the band (1.0) down to 0.5.
  EXPECT_EQ(s.img.Pixel(100, 17), clBlack);
  EXPECT_EQ(s.img.Pixel(100, 71), clBlack);
  EXPECT_EQ(s.img.Recording().m_Texts.size(), 4u);
}

TEST(EnvelopeEdit, WithoutAnImageNothingIsSetOrDrawn) {
  SeamlessCo env(369, 0.5);
  env.Redraw();
  env.SetPoint(10, 0);
  EXPECT_EQ(Points(env), std::vector<double>(370, 0.5));
}

TEST(EnvelopeDrag, AStrokeSetsEverySkippedColumn) {
  Strip s;
  EnvelopeDrag drag;
  drag.Press(s.env, 10, 144);  // point 10 = 0.0
  EXPECT_EQ(drag.LastX(), 10);
  drag.Move(s.env, 14, 0);  // 10..13 = 1.0, 14 not yet
  EXPECT_EQ(drag.LastX(), 14);
  std::vector<double> expected(370, 0.5);
  for (int i = 10; i < 14; ++i) expected[i] = 1.0;
  EXPECT_EQ(Points(s.env), expected);

  drag.Move(s.env, 14, 72);  // x unchanged: no point
  EXPECT_EQ(Points(s.env), expected);
  drag.Move(s.env, 11, 144);  // backwards: 14, 13, 12
  for (int i = 12; i <= 14; ++i) expected[i] = 0.0;
  EXPECT_EQ(Points(s.env), expected);

  drag.Release(s.env, 11, 36);  // the point under the mouse once more, then idle
  expected[11] = 1 - 36.0 / 144;
  EXPECT_EQ(Points(s.env), expected);
  EXPECT_EQ(drag.LastX(), -1);
  drag.Move(s.env, 200, 0);
  EXPECT_EQ(Points(s.env), expected);
}

TEST(EnvelopeDrag, MovesWithoutAButtonChangeNothing) {
  Strip s;
  EnvelopeDrag drag;
  for (int x = 0; x < 369; x += 7) drag.Move(s.env, x, 0);
  EXPECT_EQ(Points(s.env), std::vector<double>(370, 0.5));
  EXPECT_EQ(drag.LastX(), -1);
}

TEST(EnvelopeDrag, MovesOutsideTheImageStayOnTheEdgeColumns) {
  Strip s;
  EnvelopeDrag drag;
  drag.Press(s.env, 366, 72);
  drag.Move(s.env, 380, 0);  // 366..379: points 366, 367 and 368 (eleven times)
  std::vector<double> expected(370, 0.5);
  expected[366] = expected[367] = expected[368] = 1.0;
  EXPECT_EQ(Points(s.env), expected);
}

// A stroke that leaves the image on the left and comes back goes on drawing, as it does on the right.
TEST(EnvelopeDrag, StrokeLeavingOnTheLeftGoesOnWhenItComesBack) {
  Strip s;
  EnvelopeDrag drag;
  drag.Press(s.env, 3, 72);
  drag.Move(s.env, -5, 0);  // 3, 2, 1, 0 and four more times 0
  drag.Move(s.env, 4, 144);  // back inside: 0..3 at the bottom
  std::vector<double> expected(370, 0.5);
  for (int i = 0; i < 4; ++i) expected[i] = 0.0;
  EXPECT_EQ(Points(s.env), expected);
  EXPECT_EQ(drag.LastX(), 4);
}
