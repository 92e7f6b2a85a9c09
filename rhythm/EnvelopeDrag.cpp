#include "rhythm/EnvelopeDrag.h"

#include "rhythm/MorphCoeffs.h"

void EnvelopeDrag::Press(MorphCoeffs& curve, int x, int y) {
  m_iLastX = x;
  curve.SetPoint(x, y);
}

// A position left of the image is kept as column 0: a negative m_iLastX means "no drag", and every
// column left of the image sets point 0 anyway, so the stroke goes on when the mouse comes back.
void EnvelopeDrag::Move(MorphCoeffs& curve, int x, int y) {
  if (m_iLastX < 0) return;
  const int iStep = x > m_iLastX ? 1 : -1;
  for (int b = m_iLastX; b != x; b += iStep) curve.SetPoint(b, y);
  m_iLastX = x < 0 ? 0 : x;
}

void EnvelopeDrag::Release(MorphCoeffs& curve, int x, int y) {
  curve.SetPoint(x, y);
  m_iLastX = -1;
}
