#include <cstdio>
#include <string>

#include "platform/TCanvas.h"
#include "platform/TControl.h"
#include "signal/WaveSignal.h"

void TSignalBase::Draw(TCanvas* canvas) {
  if (!canvas) canvas = GetCanvas();
  if (canvas) DrawEmpty(canvas);
}

// Grey with a black cross from corner to corner.
void TSignalBase::DrawEmpty(TCanvas* canvas) {
  const TRect r = canvas->ClipRect();
  canvas->SetBrushColor(clGray);
  canvas->SetBrushStyle(TBrushStyle::bsSolid);
  canvas->FillRect(r);
  canvas->SetPenColor(clBlack);
  canvas->SetPenWidth(1);
  canvas->MoveTo(r.Left, r.Top);
  canvas->LineTo(r.Right, r.Bottom);
  canvas->MoveTo(r.Right, r.Top);
  canvas->LineTo(r.Left, r.Bottom);
}

void WaveSignal::Draw(TCanvas* canvas) {
  if (!canvas) canvas = m_pCanvas;
  if (!canvas) return;
  if (!m_pSamples || m_nSamples == 0)
    DrawEmpty(canvas);
  else
    DrawSamples(canvas, canvas->ClipRect());
}

void WaveSignal::DrawSamples(TCanvas* canvas, const TRect& rect) { DrawRange(canvas, rect, 0, m_nSamples); }

// Column mode (more than one sample per column): one vertical stroke per column from its maximum to its
// minimum. Point mode: a polyline through the samples, with small circles when they are far apart. Row
// of a sample: mid - s * H / 65535, truncated, so +32767 is row 0 and -32768 row H - 1 (H odd) or H.
void WaveSignal::DrawRange(TCanvas* canvas, const TRect& rect, int iFirst, int nCount) {
  if (iFirst < 0) iFirst = 0;
  if (iFirst > m_nSamples) iFirst = m_nSamples;
  if (nCount > m_nSamples - iFirst) nCount = m_nSamples - iFirst;
  const int iWidth = rect.Width();
  const int iHeight = rect.Height();
  canvas->SetBrushColor(clWhite);
  canvas->SetBrushStyle(TBrushStyle::bsSolid);
  canvas->FillRect(rect);
  canvas->SetPenColor(clBlue);
  canvas->SetPenWidth(1);
  if (nCount <= 0 || iWidth <= 0) return;
  const std::int16_t* pSamples = m_pSamples + iFirst;

  const double dStep = static_cast<double>(nCount) / iWidth;
  const double dYScale = iHeight * (1.0 / 65535);
  const int iMid = (rect.Top + rect.Bottom) / 2;
  auto Row = [&](int s) { return static_cast<int>(iMid - s * dYScale); };

  if (dStep > 1) {
    for (int x = 0; x < iWidth; ++x) {
      const int iStart = static_cast<int>(x * dStep);
      int iLast = static_cast<int>((x + 1) * dStep);
      if (iLast > nCount) iLast = nCount;
      int iMax = -32768, iMin = 32767;
      for (int i = iStart; i < iLast; ++i) {
        if (pSamples[i] > iMax) iMax = pSamples[i];
        if (pSamples[i] < iMin) iMin = pSamples[i];
      }
      const int yTop = Row(iMax);
      int yBottom = Row(iMin);
      if (yTop == yBottom) ++yBottom;
      canvas->MoveTo(x, yTop);
      canvas->LineTo(x, yBottom);
    }
    return;
  }

  auto Column = [&](int i) { return static_cast<int>(i / dStep + 0.5); };
  canvas->MoveTo(Column(0), Row(pSamples[0]));
  for (int i = 1; i < nCount; ++i) canvas->LineTo(Column(i), Row(pSamples[i]));
  if (dStep < 0.33) {
    canvas->SetBrushColor(clWhite);
    for (int i = 0; i < nCount; ++i) {
      const int x = Column(i), y = Row(pSamples[i]);
      canvas->Ellipse(x - 2, y - 2, x + 2, y + 2);
    }
  }
}

// "<n> counts", and on a second line the duration with two decimals in the locale's notation (the
// process runs under the user's numeric locale, which printf follows).
void WaveSignal::ShowInfo(TControl* control, int) {
  if (!control) return;
  if (!m_pSamples) {
    control->SetShowHint(false);
    return;
  }
  control->SetShowHint(true);
  std::string sHint = std::to_string(m_nSamples) + " counts";
  if (GetSampleRate() != 0) {
    char szDuration[64];
    std::snprintf(szDuration, sizeof szDuration, "%.2f", static_cast<double>(m_nSamples) / GetSampleRate());
    sHint += "\n";
    sHint += szDuration;
    sHint += " sec";
  }
  control->SetHint(sHint);
}
