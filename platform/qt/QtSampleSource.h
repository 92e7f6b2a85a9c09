#pragma once

#include <cstdint>

#include <QIODevice>

#include "platform/TWaveOut.h"

// What the sink pulls: the bytes of a queued buffer, read straight from the live array at every pull,
// so that samples rewritten during playback are heard from then on. Unbuffered, so nothing is copied
// ahead of the sink's own reading. A looped buffer starts over within the same read, so that its passes
// follow each other without a gap, until its passes are played or BreakLoop makes the one under way the
// last.
class QtSampleSource : public QIODevice {
  Q_OBJECT

 public:
  explicit QtSampleSource(const WAVEHDR* pHeader, QObject* pParent = nullptr);

  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override;
  bool atEnd() const override { return m_iPosition >= Length() && m_uPassesLeft == 0; }
  qint64 Position() const { return m_iPosition; }
  qint64 Length() const { return m_pHeader->dwBufferLength; }
  // Every byte handed out, over all passes.
  qint64 Delivered() const { return m_iDelivered; }
  bool Looped() const { return m_bLooped; }
  void BreakLoop() { m_uPassesLeft = 0; }

 protected:
  qint64 readData(char* pData, qint64 iMaxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  const WAVEHDR* m_pHeader;
  qint64 m_iPosition = 0;
  qint64 m_iDelivered = 0;
  bool m_bLooped = false;
  std::uint32_t m_uPassesLeft = 0;  // after the one under way
};
