#include "rhythm/EnvelopeDrag.h"

#include "rhythm/MorphCoeffs.h"

void EnvelopeDrag::Press(MorphCoeffs& curve, int x, int y) {
  m_iLastX = x;
  curve.SetPoint(x, y);
}

// A position left of the image leaves m_iLastX negative, which ends the stroke until the next press.
void EnvelopeDrag::Move(MorphCoeffs& curve, int x, int y) {
  if (m_iLastX < 0) return;
  const int iStep = x > m_iLastX ? 1 : -1;
  for (int b = m_iLastX; b != x; b += iStep) curve.SetPoint(b, y);
  m_iLastX = x;
}

void EnvelopeDrag::Release(MorphCoeffs& curve, int x, int y) {
  curve.SetPoint(x, y);
  m_iLastX = -1;
}
