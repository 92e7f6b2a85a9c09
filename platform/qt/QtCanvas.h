#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QFont>
#include <QImage>

#include "platform/PixelCanvas.h"

// The pixels of a QtCanvas, a base of their own so that they exist before the PixelCanvas that draws
// into them.
struct QtCanvasPixels {
  QtCanvasPixels(int iWidth, int iHeight);
  std::vector<std::uint32_t> m_Pixels;
};

// A picture for the window: PixelCanvas's exact lines and rectangles over a QImage (RGB32), text through
// QPainter in the window's font. The QImage is a view of the canvas' own pixels, so drawing never moves
// them (only Resize does); paint it, or copy() it, but do not paint on it or keep it over a Resize. A picture for a display of device pixel ratio
// dRatio above 1 carries that ratio, and its text is drawn dRatio times as large.
class QtCanvas : private QtCanvasPixels, public PixelCanvas {
 public:
  QtCanvas(int iWidth, int iHeight, double dRatio = 1);

  void TextOut(int x, int y, const std::string& sText) override;
  int TextHeight(const std::string& sText) const override;

  // The same canvas at another size, white all over: whoever holds it draws on at the new size.
  void Resize(int iWidth, int iHeight);

  const QImage& Image() const { return m_Image; }
  double Ratio() const { return m_dRatio; }

  // The font of every text the program draws: "DejaVu Sans" at pixel size 11 (its "0" is 13 pixels high).
  static QFont Font();

 private:
  QFont TextFont() const;

  QImage m_Image;
  double m_dRatio;
};
