#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QEvent>
#include <QMenu>
#include <QObject>

#include "rhythm/EnvelopeShapes.h"

class QMouseEvent;

// The rhythm strip's menu of the built-in shapes, opened by a right click on the strip. A right drag
// still draws, as every button does: the right press is held back until the mouse has moved the drag
// distance, then given to the strip with the moves since. Released before that, it was a click: nothing
// is drawn and the menu opens where it was released. With the strip focused, the Menu key and Shift+F10
// open it too. Input dropped while a command runs never gets here.
class TEnvelopeShapeMenu : public QObject {
 public:
  // fChoose applies a shape; fDrawing tells whether a stroke is open (a press then goes to the strip).
  TEnvelopeShapeMenu(QWidget* pStrip, std::function<void(EnvelopeShape)> fChoose, std::function<bool()> fDrawing);

  QMenu& Menu() { return m_Menu; }

 protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  bool Filter(QEvent::Type eType, const QMouseEvent& mouse);
  void PopupFromKeyboard();
  void HoldBack(const QMouseEvent& mouse);
  void GiveHeldBack();

  QWidget* m_pStrip;
  std::function<bool()> m_fDrawing;
  QMenu m_Menu;
  std::vector<std::unique_ptr<QMouseEvent>> m_HeldBack;  // the right press and the moves after it
  bool m_bGiving = false;
};
