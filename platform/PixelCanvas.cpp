/*
 * Draws rectangles, lines and ellipses into a pixel buffer supplied from outside, whose rows start
 * m_iStride pixels apart. Lines, frames and ellipses go through SetPixel, which drops what falls
 * outside the picture, while FillRect clips its rectangle once and writes directly. A line starts
 * where the last MoveTo or LineTo left the pen.
 */
#include "platform/PixelCanvas.h"

#include <algorithm>
#include <cstdlib>

PixelCanvas::PixelCanvas(std::uint32_t* pPixels, int iWidth, int iHeight, int iStride)
    : m_pPixels(pPixels), m_iWidth(iWidth), m_iHeight(iHeight), m_iStride(iStride) {}

void PixelCanvas::Rebind(std::uint32_t* pPixels, int iWidth, int iHeight, int iStride) {
  m_pPixels = pPixels;
  m_iWidth = iWidth;
  m_iHeight = iHeight;
  m_iStride = iStride;
}

void PixelCanvas::SetPixel(int x, int y, TColor cColor) {
  if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight) return;
  // The top byte is set on writing and masked off again by Pixel, so a 24-bit colour reads back as
  // given.
  m_pPixels[static_cast<long>(y) * m_iStride + x] = 0xFF000000u | cColor;
}

TColor PixelCanvas::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight) return clWhite;
  return m_pPixels[static_cast<long>(y) * m_iStride + x] & 0xFFFFFFu;
}

void PixelCanvas::FillRect(const TRect& r) {
  // Right and Bottom are exclusive; a rectangle that is reversed or wholly outside leaves an empty
  // range, and nothing is drawn.
  const int x0 = std::max(r.Left, 0), x1 = std::min(r.Right, m_iWidth);
  const int y0 = std::max(r.Top, 0), y1 = std::min(r.Bottom, m_iHeight);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) m_pPixels[static_cast<long>(y) * m_iStride + x] = 0xFF000000u | m_cBrush;
}

void PixelCanvas::FrameRect(const TRect& r) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  for (int x = r.Left; x < r.Right; ++x) {
    SetPixel(x, r.Top, m_cBrush);
    SetPixel(x, r.Bottom - 1, m_cBrush);
  }
  for (int y = r.Top; y < r.Bottom; ++y) {
    SetPixel(r.Left, y, m_cBrush);
    SetPixel(r.Right - 1, y, m_cBrush);
  }
}

void PixelCanvas::MoveTo(int x, int y) {
  m_iPenX = x;
  m_iPenY = y;
}

// Bresenham from the pen position to (x, y), the end point excluded.
void PixelCanvas::LineTo(int x, int y) {
  int x0 = m_iPenX, y0 = m_iPenY;
  const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
  const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
  int err = dx + dy;
  int iCount = 0;
  // From (0, 0) to (4, 2) the loop visits (0, 0), (1, 1), (2, 1) and (3, 2); a dotted pen draws
  // only the first and third.
  while (x0 != x || y0 != y) {
    if (m_ePenStyle == TPenStyle::psSolid || iCount % 2 == 0) SetPixel(x0, y0, m_cPen);
    // Clipped pixels count too, so the dots keep their places when a line starts outside the
    // picture.
    ++iCount;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
  m_iPenX = x;
  m_iPenY = y;
}

// A pixel belongs to the ellipse when its centre lies inside the ellipse inscribed in the box; the
// outline is every such pixel with a 4-neighbour outside, the rest is filled with the brush.
void PixelCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 == x1 || y2 == y1) return;
  const double cx = 0.5 * (x1 + x2), cy = 0.5 * (y1 + y2);
  const double rx = 0.5 * (x2 - x1), ry = 0.5 * (y2 - y1);
  auto inside = [&](int x, int y) {
    if (x < x1 || x >= x2 || y < y1 || y >= y2) return false;
    // Adding 0.5 tests the pixel's centre: in the box (0, 0) to (4, 4), pixel (0, 0) gives 0.5625
    // + 0.5625 = 1.125, outside, and (1, 0) gives 0.0625 + 0.5625 = 0.625, inside.
    const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
    return u * u + v * v <= 1.0;
  };
  for (int y = y1; y < y2; ++y) {
    for (int x = x1; x < x2; ++x) {
      if (!inside(x, y)) continue;
      const bool bEdge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      if (bEdge)
        SetPixel(x, y, m_cPen);
      else if (m_eBrushStyle == TBrushStyle::bsSolid)
        SetPixel(x, y, m_cBrush);
    }
  }
}

void PixelCanvas::TextOut(int, int, const std::string&) {}

int PixelCanvas::TextHeight(const std::string&) const { return m_iTextHeight; }
