/*
 * Registers the event type once, on first use, then returns it.
 */
#include "platform/qt/QtWomDoneEvent.h"

QEvent::Type QtWomDoneEvent::EventType() {
  static const QEvent::Type s_eType = static_cast<QEvent::Type>(QEvent::registerEventType());
  return s_eType;
}
