#include "platform/qt/QtBusyState.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QWindow>

namespace {

bool IsUserInput(QEvent::Type eType) {
  switch (eType) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

// The window an event goes to: the receiver's own, for widgets and for the toolkit's native windows.
QWidget* TargetWindow(QObject* pReceiver) {
  if (auto* pWidget = qobject_cast<QWidget*>(pReceiver)) return pWidget->window();
  if (auto* pWindow = qobject_cast<QWindow*>(pReceiver))
    for (QWidget* pTop : QApplication::topLevelWidgets())
      if (pTop->windowHandle() == pWindow) return pTop;
  return nullptr;
}

// Dialogs (and their pop-ups) opened by the command while it runs are the user's to answer.
bool ForOpenDialog(QObject* pReceiver) {
  QWidget* pTarget = TargetWindow(pReceiver);
  if (!pTarget) return false;
  return pTarget == QApplication::activeModalWidget() || pTarget == QApplication::activePopupWidget();
}

class InputDropper : public QObject {
 public:
  bool eventFilter(QObject* pReceiver, QEvent* pEvent) override {
    const QEvent::Type eType = pEvent->type();
    if (IsUserInput(eType)) {
      if (ForOpenDialog(pReceiver)) return false;
      pEvent->ignore();
      return true;
    }
    auto* pWidget = qobject_cast<QWidget*>(pReceiver);
    if (!pWidget || !pWidget->isWindow() || !pWidget->isModal()) return false;
    if (eType == QEvent::Show && !m_Dialogs.contains(pWidget)) {
      m_Dialogs.insert(pWidget);
      QApplication::setOverrideCursor(Qt::ArrowCursor);
    } else if (eType == QEvent::Hide && m_Dialogs.remove(pWidget)) {
      QApplication::restoreOverrideCursor();
      // Without a compositor the dialog's picture would stay over the window for the whole work.
      QtBusyState::RepaintWindows();
    }
    return false;
  }

  // Dialogs still open when the state ends (one left by an exception) give their cursor back.
  void Forget() {
    for (int i = 0; i < m_Dialogs.size(); ++i) QApplication::restoreOverrideCursor();
    m_Dialogs.clear();
  }

 private:
  QSet<QWidget*> m_Dialogs;
};

int s_iDepth = 0;
bool s_bPumping = false;
InputDropper* s_pDropper = nullptr;

}  // namespace

QtBusyState::QtBusyState() {
  if (s_iDepth++ > 0 || !qApp) return;
  s_pDropper = new InputDropper;
  qApp->installEventFilter(s_pDropper);
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

// What arrived during the work and is still waiting is handled now, while it is still dropped.
QtBusyState::~QtBusyState() {
  if (--s_iDepth > 0 || !s_pDropper) return;
  try {
    Pump();
  } catch (...) {
    // An event handler's exception must not escape a destructor; the work itself is over.
  }
  qApp->removeEventFilter(s_pDropper);
  s_pDropper->Forget();
  delete s_pDropper;
  s_pDropper = nullptr;
  QApplication::restoreOverrideCursor();
}

bool QtBusyState::Busy() { return s_iDepth > 0; }

void QtBusyState::Pump() {
  if (!s_pDropper || s_bPumping) return;
  s_bPumping = true;
  struct Reset {
    ~Reset() { s_bPumping = false; }
  } reset;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtBusyState::RepaintWindows() {
  for (QWidget* pTop : QApplication::topLevelWidgets())
    if (pTop->isVisible() && !pTop->isModal()) pTop->repaint();
}
