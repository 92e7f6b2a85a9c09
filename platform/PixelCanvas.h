#pragma once

#include <cstdint>

#include "platform/TCanvas.h"

// TCanvas over a 32-bit pixel buffer (0xFFRRGGBB, row after row), with its own exact rectangle, line and
// ellipse code, so that what is drawn is the same on every toolkit and tests can read back pixels.
//
// Dotted pens draw every other pixel of a line, starting with its first. Text is left to derived classes:
// here TextOut draws nothing and TextHeight gives a fixed height (13 by default, as the window's font).
class PixelCanvas : public TCanvas {
 public:
  PixelCanvas(std::uint32_t* pPixels, int iWidth, int iHeight, int iStride);

  void SetBrushColor(TColor cColor) override { m_cBrush = cColor; }
  TColor BrushColor() const override { return m_cBrush; }
  void SetBrushStyle(TBrushStyle eStyle) override { m_eBrushStyle = eStyle; }
  void SetPenColor(TColor cColor) override { m_cPen = cColor; }
  TColor PenColor() const override { return m_cPen; }
  void SetPenWidth(int iWidth) override { m_iPenWidth = iWidth; }
  void SetPenStyle(TPenStyle eStyle) override { m_ePenStyle = eStyle; }

  void FillRect(const TRect& r) override;
  void FrameRect(const TRect& r) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void TextOut(int x, int y, const std::string& sText) override;
  int TextHeight(const std::string& sText) const override;
  TRect ClipRect() const override { return TRect{0, 0, m_iWidth, m_iHeight}; }

  TColor Pixel(int x, int y) const;  // the colour at (x, y); white outside the picture
  int Width() const { return m_iWidth; }
  int Height() const { return m_iHeight; }
  TBrushStyle BrushStyle() const { return m_eBrushStyle; }
  void SetFixedTextHeight(int iHeight) { m_iTextHeight = iHeight; }

 protected:
  void SetPixel(int x, int y, TColor cColor);  // clipped
  // Draws into other pixels from now on (a picture that changed its size); pen and brush stay.
  void Rebind(std::uint32_t* pPixels, int iWidth, int iHeight, int iStride);

 private:
  std::uint32_t* m_pPixels;
  int m_iWidth;
  int m_iHeight;
  int m_iStride;
  TColor m_cBrush = clWhite;
  TBrushStyle m_eBrushStyle = TBrushStyle::bsSolid;
  TColor m_cPen = clBlack;
  int m_iPenWidth = 1;
  TPenStyle m_ePenStyle = TPenStyle::psSolid;
  int m_iPenX = 0;
  int m_iPenY = 0;
  int m_iTextHeight = 13;
};
