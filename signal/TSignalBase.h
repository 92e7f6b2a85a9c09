#pragma once

class TCanvas;
class TControl;

// The abstract signal: a default drawing surface (borrowed, never freed) and the operations every signal
// offers. The order of the virtual operations is part of the design.
class TSignalBase {
 public:
  explicit TSignalBase(TCanvas* canvas);
  TSignalBase(const TSignalBase&) = delete;
  TSignalBase& operator=(const TSignalBase&) = delete;

  virtual ~TSignalBase();
  // Draws the placeholder picture on canvas, or on GetCanvas() when canvas is 0 (WaveSignalDraw.cpp).
  virtual void Draw(TCanvas* canvas = 0);
  // Both report their failures themselves and return whether they succeeded.
  virtual bool Load(const char* pszFileName) = 0;
  virtual bool Save(const char* pszFileName) = 0;
  virtual TCanvas* GetCanvas();
  virtual void SetCanvas(TCanvas* canvas);
  virtual void ShowInfo(TControl* control, int reserved) = 0;

  // The picture of an empty signal: grey with a black cross (WaveSignalDraw.cpp).
  void DrawEmpty(TCanvas* canvas);

 protected:
  TCanvas* m_pCanvas;
};
