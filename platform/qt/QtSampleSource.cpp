#include "platform/qt/QtSampleSource.h"

#include <algorithm>
#include <cstring>

QtSampleSource::QtSampleSource(const WAVEHDR* pHeader, QObject* pParent) : QIODevice(pParent), m_pHeader(pHeader) {}

qint64 QtSampleSource::bytesAvailable() const { return Length() - m_iPosition + QIODevice::bytesAvailable(); }

qint64 QtSampleSource::readData(char* pData, qint64 iMaxSize) {
  const qint64 n = std::min(iMaxSize, Length() - m_iPosition);
  if (n <= 0) return 0;
  std::memcpy(pData, m_pHeader->lpData + m_iPosition, static_cast<std::size_t>(n));
  m_iPosition += n;
  return n;
}
