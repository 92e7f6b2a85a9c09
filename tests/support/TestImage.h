#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/PixelCanvas.h"
#include "platform/TImage.h"

// A canvas that draws pixels like the window's and records the texts written on it.
class RecordingCanvas : public PixelCanvas {
 public:
  struct Text {
    int x;
    int y;
    std::string sText;
    TColor cBrush;
  };
  using PixelCanvas::PixelCanvas;
  void TextOut(int x, int y, const std::string& sText) override {
    m_Texts.push_back({x, y, sText, BrushColor()});
  }
  std::vector<Text> m_Texts;
};

// An in-memory picture of a given size, white at start.
class TestImage : public TImage {
 public:
  TestImage(int iWidth, int iHeight)
      : m_Pixels(static_cast<std::size_t>(iWidth) * iHeight, 0xFFFFFFFFu),
        m_Canvas(m_Pixels.data(), iWidth, iHeight, iWidth) {}
  int Width() const override { return m_Canvas.Width(); }
  int Height() const override { return m_Canvas.Height(); }
  TCanvas* Canvas() override { return &m_Canvas; }
  RecordingCanvas& Recording() { return m_Canvas; }
  TColor Pixel(int x, int y) const { return m_Canvas.Pixel(x, y); }

 private:
  std::vector<std::uint32_t> m_Pixels;
  RecordingCanvas m_Canvas;
};
