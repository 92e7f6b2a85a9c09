/*
 * Builds the curve: the point count is settled first, then the array sized and filled.
 */
#include "rhythm/MorphCoeffs.h"

#include "platform/TImage.h"

MorphCoeffs::MorphCoeffs(int iCount, TImage* pImage, double dInit)
    : Block(), m_pImage(pImage), m_iCount(iCount) {
  if (m_iCount == 0 && m_pImage) m_iCount = m_pImage->Width();
  Resize(m_iCount);
  if (m_iCount > 0) Fill(dInit);
}
