/*
 * Draws on small images and reads single pixels back to pin down which ones each shape covers.
 * Pixels expected to be white are those no shape may touch, mostly just outside an edge or inside
 * a frame. The canvas keeps its pen, brush and position between calls, so the order of calls
 * matters within a test.
 */
#include "platform/PixelCanvas.h"

#include <gtest/gtest.h>

#include "tests/support/TestImage.h"

TEST(PixelCanvas, RectanglesExcludeRightAndBottomEdgesAndAreClipped) {
  TestImage image(10, 8);
  TCanvas* c = image.Canvas();
  c->SetBrushColor(clGray);
  c->FillRect({2, 1, 5, 3});
  EXPECT_EQ(image.Pixel(2, 1), clGray);
  EXPECT_EQ(image.Pixel(4, 2), clGray);
  EXPECT_EQ(image.Pixel(5, 2), clWhite);
  EXPECT_EQ(image.Pixel(4, 3), clWhite);
  c->SetBrushColor(clSilver);
  // On the 10 by 8 picture only the top row and left column of this frame are visible; its right
  // and bottom edges would lie at 11.
  c->FrameRect({6, 4, 12, 12});  // leaves the picture at the right and bottom
  EXPECT_EQ(image.Pixel(6, 4), clSilver);
  EXPECT_EQ(image.Pixel(9, 4), clSilver);
  EXPECT_EQ(image.Pixel(6, 7), clSilver);
  EXPECT_EQ(image.Pixel(7, 5), clWhite);
  // Clipping leaves just pixel (0, 0) of this box.
  c->FillRect({-5, -5, 1, 1});
  EXPECT_EQ(image.Pixel(0, 0), clSilver);
}

TEST(PixelCanvas, LineToLeavesItsEndPointAndDottedPenSkipsEveryOtherPixel) {
  TestImage image(10, 10);
  TCanvas* c = image.Canvas();
  c->MoveTo(1, 1);
  c->LineTo(5, 1);
  for (int x = 1; x < 5; ++x) EXPECT_EQ(image.Pixel(x, 1), clBlack) << x;
  EXPECT_EQ(image.Pixel(5, 1), clWhite);
  c->LineTo(5, 4);  // continues from the last end point
  // The first line left this pixel white; the second starts here and paints it.
  EXPECT_EQ(image.Pixel(5, 1), clBlack);
  EXPECT_EQ(image.Pixel(5, 3), clBlack);
  EXPECT_EQ(image.Pixel(5, 4), clWhite);
  c->SetPenStyle(TPenStyle::psDot);
  c->MoveTo(0, 8);
  c->LineTo(6, 8);
  EXPECT_EQ(image.Pixel(0, 8), clBlack);
  EXPECT_EQ(image.Pixel(1, 8), clWhite);
  EXPECT_EQ(image.Pixel(2, 8), clBlack);
  c->SetPenStyle(TPenStyle::psSolid);
  c->MoveTo(3, 3);
  c->LineTo(3, 3);  // a zero-length line draws nothing
  EXPECT_EQ(image.Pixel(3, 3), clWhite);
}

TEST(PixelCanvas, SmallEllipseIsARingFilledWithTheBrush) {
  TestImage image(10, 10);
  TCanvas* c = image.Canvas();
  c->SetBrushColor(clGray);
  c->SetPenColor(clBlue);
  // The box covers pixels 3 to 6 both ways, so the ring surrounds a 2 by 2 inside.
  c->Ellipse(3, 3, 7, 7);
  EXPECT_EQ(image.Pixel(3, 3), clWhite);  // corners stay
  EXPECT_EQ(image.Pixel(4, 3), clBlue);
  EXPECT_EQ(image.Pixel(3, 4), clBlue);
  EXPECT_EQ(image.Pixel(4, 4), clGray);  // inside
  EXPECT_EQ(image.Pixel(5, 5), clGray);
  EXPECT_EQ(image.Pixel(6, 5), clBlue);
  EXPECT_EQ(image.Pixel(7, 5), clWhite);  // right edge of the box excluded
}
