#pragma once

#include <cstdint>
#include <string>

// A drawing surface with the semantics of a classic desktop canvas: rectangles exclude their right and
// bottom edges, LineTo does not draw its end point, the pen is one pixel wide, and everything is clipped
// to the picture.

using TColor = std::uint32_t;  // 0x00RRGGBB

constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSilver = 0xC0C0C0;  // light grey
constexpr TColor clGray = 0x808080;
constexpr TColor clBlack = 0x000000;
constexpr TColor clBlue = 0x0000FF;

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

enum class TPenStyle { psSolid, psDot };
enum class TBrushStyle { bsSolid, bsClear };

class TCanvas {
 public:
  virtual ~TCanvas() = default;

  virtual void SetBrushColor(TColor cColor) = 0;
  virtual TColor BrushColor() const = 0;
  virtual void SetBrushStyle(TBrushStyle eStyle) = 0;
  virtual void SetPenColor(TColor cColor) = 0;
  virtual TColor PenColor() const = 0;
  virtual void SetPenWidth(int iWidth) = 0;
  virtual void SetPenStyle(TPenStyle eStyle) = 0;

  virtual void FillRect(const TRect& r) = 0;   // with the brush
  virtual void FrameRect(const TRect& r) = 0;  // one-pixel border with the brush
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;  // end point excluded
  // Ellipse inscribed in (x1, y1)..(x2 - 1, y2 - 1): outlined with the pen, filled with the brush.
  virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
  // Text in black with its top-left corner at (x, y), on the brush colour when the brush is solid.
  virtual void TextOut(int x, int y, const std::string& sText) = 0;
  virtual int TextHeight(const std::string& sText) const = 0;

  virtual TRect ClipRect() const = 0;
};
