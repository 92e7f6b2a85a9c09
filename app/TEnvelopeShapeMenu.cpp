#include "app/TEnvelopeShapeMenu.h"

#include <utility>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

TEnvelopeShapeMenu::TEnvelopeShapeMenu(QWidget* pStrip, std::function<void(EnvelopeShape)> fChoose,
                                       std::function<bool()> fDrawing)
    : m_pStrip(pStrip), m_fDrawing(std::move(fDrawing)), m_Menu(pStrip) {
  for (const EnvelopeShapeName& entry : kEnvelopeShapes) {
    const EnvelopeShape eShape = entry.eShape;
    connect(m_Menu.addAction(QString::fromUtf8(entry.pszName)), &QAction::triggered, this,
            [fChoose, eShape] { fChoose(eShape); });
  }
  pStrip->installEventFilter(this);
}

bool TEnvelopeShapeMenu::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (pWatched != m_pStrip || m_bGiving) return false;
  switch (pEvent->type()) {
    case QEvent::ContextMenu:  // the Menu key, as a platform may send it; a right click is the mouse filter's
      if (static_cast<QContextMenuEvent*>(pEvent)->reason() != QContextMenuEvent::Keyboard) return false;
      PopupFromKeyboard();
      return true;
    case QEvent::KeyPress: {
      const auto* pKey = static_cast<QKeyEvent*>(pEvent);
      const bool bMenuKey = pKey->key() == Qt::Key_Menu && pKey->modifiers() == Qt::NoModifier;
      if (!bMenuKey && (pKey->key() != Qt::Key_F10 || pKey->modifiers() != Qt::ShiftModifier)) return false;
      PopupFromKeyboard();
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
      return Filter(pEvent->type(), *static_cast<QMouseEvent*>(pEvent));
    default:
      return false;
  }
}

// True for an event held back or taken as the click.
bool TEnvelopeShapeMenu::Filter(QEvent::Type eType, const QMouseEvent& mouse) {
  const bool bRightOnly = mouse.buttons() == Qt::RightButton;
  if (eType == QEvent::MouseButtonPress || eType == QEvent::MouseButtonDblClick) {
    // A right press while one is held: the first one's release was dropped during a command.
    if (mouse.button() == Qt::RightButton) m_HeldBack.clear();
    GiveHeldBack();
    if (mouse.button() != Qt::RightButton || !bRightOnly || m_fDrawing()) return false;
    HoldBack(mouse);
    return true;
  }
  if (m_HeldBack.empty()) return false;
  if (eType == QEvent::MouseMove) {
    if (!(mouse.buttons() & Qt::RightButton)) {
      m_HeldBack.clear();  // released where the strip did not see it
      return false;
    }
    const QPointF moved = mouse.position() - m_HeldBack.front()->position();
    if (bRightOnly && moved.manhattanLength() < QApplication::startDragDistance()) {
      HoldBack(mouse);
      return true;
    }
    GiveHeldBack();
    return false;
  }
  if (mouse.button() == Qt::RightButton && mouse.buttons() == Qt::NoButton) {
    m_HeldBack.clear();
    m_Menu.popup(mouse.globalPosition().toPoint());
    return true;
  }
  GiveHeldBack();
  return false;
}

// Opened from the keyboard: at the strip's top left corner, its first entry active, so the arrows and
// Enter choose.
void TEnvelopeShapeMenu::PopupFromKeyboard() {
  if (m_fDrawing() || m_Menu.isVisible()) return;
  m_Menu.popup(m_pStrip->mapToGlobal(QPoint(0, 0)));
  if (!m_Menu.actions().isEmpty()) m_Menu.setActiveAction(m_Menu.actions().first());
}

void TEnvelopeShapeMenu::HoldBack(const QMouseEvent& mouse) {
  m_HeldBack.emplace_back(static_cast<QMouseEvent*>(mouse.clone()));
}

// In their order, as if they had not been held.
void TEnvelopeShapeMenu::GiveHeldBack() {
  std::vector<std::unique_ptr<QMouseEvent>> held;
  held.swap(m_HeldBack);
  m_bGiving = true;
  struct Reset {
    bool& b;
    ~Reset() { b = false; }
  } reset{m_bGiving};
  for (const auto& pMouse : held) QCoreApplication::sendEvent(m_pStrip, pMouse.get());
}
