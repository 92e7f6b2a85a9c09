#pragma once

#include <QEvent>

#include "platform/TWaveOut.h"

// The device's end-of-buffer notice as it reaches the window: an event of a registered type carrying
// the message number MM_WOM_DONE and the handle of the play it belongs to.
class QtWomDoneEvent : public QEvent {
 public:
  explicit QtWomDoneEvent(HWAVEOUT hWaveOut) : QEvent(EventType()), m_hWaveOut(hWaveOut) {}

  static QEvent::Type EventType();
  unsigned int Message() const { return MM_WOM_DONE; }
  HWAVEOUT WaveOut() const { return m_hWaveOut; }

 private:
  HWAVEOUT m_hWaveOut;
};
