/*
 * Hands out the bytes of a wave header's buffer as a sequential stream, wrapping round for each
 * remaining pass. The header and its data are not copied and must outlive this object.
 */
#include "platform/qt/QtSampleSource.h"

#include <algorithm>
#include <cstring>

QtSampleSource::QtSampleSource(const WAVEHDR* pHeader, QObject* pParent) : QIODevice(pParent), m_pHeader(pHeader) {
  const std::uint32_t uLoop = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  // An empty buffer never loops, which keeps readData from spinning through passes without bytes.
  // dwLoops includes the first pass: 3 leaves 2 to come.
  m_bLooped = (pHeader->dwFlags & uLoop) == uLoop && pHeader->dwLoops > 0 && pHeader->dwBufferLength > 0;
  m_uPassesLeft = m_bLooped ? pHeader->dwLoops - 1 : 0;
}

qint64 QtSampleSource::bytesAvailable() const {
  // Counts one further pass at most: 1000 bytes at position 400 with 3 passes left gives 600 +
  // 1000.
  const qint64 iLeft = Length() - m_iPosition + (m_uPassesLeft > 0 ? Length() : 0);
  return iLeft + QIODevice::bytesAvailable();
}

qint64 QtSampleSource::readData(char* pData, qint64 iMaxSize) {
  qint64 nDone = 0;
  while (nDone < iMaxSize) {
    if (m_iPosition >= Length()) {
      if (m_uPassesLeft == 0) break;
      --m_uPassesLeft;
      m_iPosition = 0;
    }
    const qint64 n = std::min(iMaxSize - nDone, Length() - m_iPosition);
    std::memcpy(pData + nDone, m_pHeader->lpData + m_iPosition, static_cast<std::size_t>(n));
    m_iPosition += n;
    nDone += n;
  }
  m_iDelivered += nDone;
  return nDone;
}
