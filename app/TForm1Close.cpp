#include <QCloseEvent>
#include <QMessageBox>

#include "app/TForm1.h"

// A sound made here (Create, Rhythm) and not saved would be lost: ask first. Save runs "&Save"'s dialog;
// the window closes only once the file is written.
void TForm1::closeEvent(QCloseEvent* pEvent) {
  if (!m_pSignal || !SoundChanged()) return TForm1Controls::closeEvent(pEvent);
  QMessageBox box(QMessageBox::Question, windowTitle(),
                  QStringLiteral("The sound has changed since it was last loaded or saved."),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
  box.setInformativeText(QStringLiteral("Save it before closing?"));
  box.setDefaultButton(QMessageBox::Save);
  switch (box.exec()) {
    case QMessageBox::Save:
      SaveButtonClick();
      if (SoundChanged()) return pEvent->ignore();  // not saved: stay
      break;
    case QMessageBox::Discard:
      break;
    default:
      return pEvent->ignore();
  }
  TForm1Controls::closeEvent(pEvent);
}
