/*
 * Keeps a range of samples inside a sound and converts between points of the strip and sample
 * indices. Zooming and scrolling both end in ScrollTo, whose clamp holds the range within the
 * sound.
 */
#include "app/TWaveView.h"

#include <algorithm>
#include <cmath>

void TWaveView::Reset(int nSamples) {
  m_nSamples = std::max(nSamples, 0);
  m_iFirst = 0;
  m_nCount = m_nSamples;
}

void TWaveView::Fit(int nSamples) {
  if (nSamples != m_nSamples) Reset(nSamples);
}

void TWaveView::ZoomAt(double dFactor, double dAt) {
  // Written as a negation so that a NaN factor is refused too.
  if (m_nSamples == 0 || !(dFactor > 0)) return;
  dAt = std::clamp(dAt, 0.0, 1.0);
  const double dAnchor = m_iFirst + dAt * m_nCount;
  const double dCount = std::clamp(m_nCount / dFactor, static_cast<double>(std::min(kMinCount, m_nSamples)),
                                   static_cast<double>(m_nSamples));
  m_nCount = static_cast<int>(std::lround(dCount));
  // With 1000 samples all shown, factor 2 at 0.5 gives anchor 500, count 500 and first 250.
  ScrollTo(static_cast<int>(std::lround(dAnchor - dAt * m_nCount)));
}

void TWaveView::ScrollBy(int nSamples) { ScrollTo(m_iFirst + nSamples); }

void TWaveView::ScrollTo(int iFirst) { m_iFirst = std::clamp(iFirst, 0, m_nSamples - m_nCount); }

int TWaveView::SampleAt(double dAt) const {
  if (m_nSamples == 0) return 0;
  const int i = m_iFirst + static_cast<int>(std::floor(std::clamp(dAt, 0.0, 1.0) * m_nCount));
  // Point 1 gives the index just past the view, which may be the sound's end.
  return std::min(i, m_nSamples - 1);
}

double TWaveView::PointOf(int iSample) const {
  if (m_nCount <= 0 || iSample < m_iFirst || iSample >= m_iFirst + m_nCount) return -1;
  return static_cast<double>(iSample - m_iFirst) / m_nCount;
}
