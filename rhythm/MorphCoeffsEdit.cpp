#include "platform/TImage.h"
#include "rhythm/MorphCoeffs.h"

// Pixel column x of the image covers points x / s with s = width / count, held in single precision; the
// full image height maps to 1.0 (top row) down to 0.0 (bottom row), unlimited beyond the image.
void MorphCoeffs::SetPoint(int x, int y) {
  if (!m_pImage) return;
  const int n = GetCount();
  if (n <= 0) return;
  const float s = static_cast<float>(static_cast<double>(m_pImage->Width()) / n);
  const float q = static_cast<float>(x) / s;
  int i;
  if (!(q > 0.0f)) i = 0;  // also a NaN of a zero-width image
  else if (q >= static_cast<float>(n - 1)) i = n - 1;
  else i = static_cast<int>(q);
  (*this)[i] = 1.0 - static_cast<double>(y) / (m_pImage->Height() - 1);
  Redraw();
}

void MorphCoeffs::Redraw() {
  if (!m_pImage) return;
  Plot(m_pImage, 0, GetCount() - 1, 0.0, 1.0, 0, 0);
}
