#pragma once

#include <QIODevice>

#include "platform/TWaveOut.h"

// What the sink pulls: the bytes of a queued buffer, read straight from the live array at every pull,
// so that samples rewritten during playback are heard from then on. Unbuffered, so nothing is copied
// ahead of the sink's own reading.
class QtSampleSource : public QIODevice {
  Q_OBJECT

 public:
  explicit QtSampleSource(const WAVEHDR* pHeader, QObject* pParent = nullptr);

  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override;
  bool atEnd() const override { return m_iPosition >= Length(); }
  qint64 Position() const { return m_iPosition; }
  qint64 Length() const { return m_pHeader->dwBufferLength; }

 protected:
  qint64 readData(char* pData, qint64 iMaxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  const WAVEHDR* m_pHeader;
  qint64 m_iPosition = 0;
};
