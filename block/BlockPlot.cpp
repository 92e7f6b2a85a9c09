#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <string>

#include "block/Block.h"
#include "platform/ContractCheck.h"
#include "platform/TCanvas.h"
#include "platform/TImage.h"

namespace {

constexpr const char* kSource = "Block";

// Pixel rows of values far outside the band are held within this bound: the conversion to int stays
// defined for any value, and a stroke to such a row ends long before it could cost time, while every
// pixel inside a picture is drawn as without the bound.
constexpr double kFarRow = 32767.0;

int TruncRow(double dRow) {
  if (!(dRow > -kFarRow)) return -static_cast<int>(kFarRow);  // NaN included
  if (dRow > kFarRow) return static_cast<int>(kFarRow);
  return static_cast<int>(dRow);
}

// General format with up to 15 significant digits ("1", "-2", "0.5", "1e+20"), formed without the
// locale and then given the decimal separator of the numeric locale, as the labels of the platform did.
std::string FormatValue(double dValue) {
  char sz[64];
  const auto result = std::to_chars(sz, sz + sizeof sz, dValue, std::chars_format::general, 15);
  std::string sText(sz, result.ptr);
  const std::lconv* pConv = std::localeconv();
  const std::string sSep = pConv && pConv->decimal_point && *pConv->decimal_point ? pConv->decimal_point : ".";
  const std::size_t iPoint = sText.find('.');
  if (iPoint != std::string::npos && sSep != ".") sText.replace(iPoint, 1, sSep);
  return sText;
}

}  // namespace

void Block::Draw(TCanvas* pCanvas, TRect r, int kd, int kf, double dLow, double dHigh, int iNx, int iNy,
                 bool bLog) {
  CONTRACT_CHECK(m_iSize != 0, "m_iSize", kSource);
  if (kf < 0) kf = m_eDomain == dmPower ? m_iSize / 2 - 1 : m_iSize - 1;
  CONTRACT_CHECK(kd < kf, "kd < kf", kSource);

  const int L = r.Left, T = r.Top, R = r.Right, B = r.Bottom;
  pCanvas->SetBrushColor(clWhite);
  pCanvas->FillRect(r);
  pCanvas->SetPenColor(clBlack);
  pCanvas->SetPenWidth(1);

  const int m = pCanvas->TextHeight("0") + 4;
  const int H = B - T, Wd = R - L;
  const TRect band{L, T + m, R, B - m};

  pCanvas->SetBrushColor(clSilver);
  if (iNx != 0 || iNy != 0) {
    pCanvas->FrameRect(band);
    pCanvas->SetBrushColor(clWhite);
  } else {
    pCanvas->FillRect(band);
  }

  const bool bAuto = dLow == dHigh;
  if (bAuto) {
    BlockMinMax mm;
    MinMax(mm);
    dLow = mm.dMin;
    dHigh = mm.dMax;
  }

  pCanvas->SetPenColor(clGray);
  pCanvas->SetPenStyle(TPenStyle::psDot);
  for (int i = 1; i < iNy; ++i) {
    const int y = T + m + static_cast<int>(static_cast<double>(H - 2 * m) / iNy * i);
    pCanvas->MoveTo(L, y);
    pCanvas->LineTo(R, y);
  }
  for (int j = 1; j < iNx; ++j) {
    const int x = L + static_cast<int>(static_cast<double>(Wd) / iNx * j);
    pCanvas->MoveTo(x, T + m);
    pCanvas->LineTo(x, B - m);
  }
  pCanvas->SetPenStyle(TPenStyle::psSolid);

  if (dHigh != dLow) {
    const float sx = static_cast<float>(static_cast<double>(Wd) / (kf - kd));
    float sy = static_cast<float>((H - 2 * m) / (dHigh - dLow));
    const bool bMarkers = sx > 3;

    if (dHigh * dLow < 0) {
      pCanvas->SetPenColor(clGray);
      if (bAuto) {
        dHigh = std::max(std::fabs(dLow), std::fabs(dHigh));
        dLow = -dHigh;
        sy = static_cast<float>((H - 2 * m) / (dHigh - dLow));
      }
      const int y0 = T + m + TruncRow(dHigh * sy);
      pCanvas->MoveTo(L, y0);
      pCanvas->LineTo(R, y0);
    }

    pCanvas->SetPenColor(clBlack);
    auto Row = [&](double v) { return TruncRow((dHigh - v) * sy + T + m); };

    if (kf - kd + 1 < Wd) {
      for (int k = kd; k <= kf; ++k) {
        const int x = static_cast<int>((k - kd) * sx + L);
        const int y = Row((*this)[k]);
        if (k == kd) pCanvas->MoveTo(x, y);
        else pCanvas->LineTo(x, y);
        if (bMarkers) pCanvas->Ellipse(x - 2, y - 2, x + 2, y + 2);
      }
    } else {
      int s = kd;
      for (int c = 0; c < Wd; ++c) {
        const int e = std::min(kf, kd + static_cast<int>(static_cast<float>(c + 1) / sx + 0.5));
        BlockMinMax mm;
        MinMax(mm, s, e);
        const int yTop = Row(mm.dMax);
        int yEnd = Row(mm.dMin);
        if (yEnd == yTop) ++yEnd;
        pCanvas->MoveTo(L + c, yTop);
        pCanvas->LineTo(L + c, yEnd);
        s = e;
      }
    }
  }

  pCanvas->SetBrushColor(clWhite);
  pCanvas->FillRect(TRect{L, T, R, T + m});
  pCanvas->FillRect(TRect{L, B - m + 1, R, B});

  if (!bAuto) {
    if (bLog) {
      dLow = std::pow(10.0, dLow);
      dHigh = std::pow(10.0, dHigh);
    }
    pCanvas->TextOut(L + 5, T + 2, FormatValue(dHigh) + m_szUnits);
    pCanvas->TextOut(L + 5, B - m + 2, FormatValue(dLow) + m_szUnits);
  }
}

// Over the whole picture, which a display with more pixels than the image's own makes larger.
void Block::Plot(TImage* pImage, int kd, int kf, double dLow, double dHigh, int iNx, int iNy) {
  TCanvas* pCanvas = pImage->Canvas();
  Draw(pCanvas, pCanvas->ClipRect(), kd, kf, dLow, dHigh, iNx, iNy, false);
}

void Block::Plot(TImage* pImage, double dLow, double dHigh, int iNx, int iNy) {
  Plot(pImage, 0, -1, dLow, dHigh, iNx, iNy);
}
