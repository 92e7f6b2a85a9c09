#pragma once

class TCanvas;

// A picture that the core draws into and whose size maps mouse positions to points.
class TImage {
 public:
  virtual ~TImage() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual TCanvas* Canvas() = 0;
};
