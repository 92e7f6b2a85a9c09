/*
 * Stores the hint text and its switch separately and rebuilds the widget's tooltip after either
 * setter, in whichever order they are called.
 */
#include "platform/qt/QtControl.h"

#include <QWidget>

void QtControl::SetHint(const std::string& sHint) {
  m_sHint = sHint;
  Apply();
}

void QtControl::SetShowHint(bool bShow) {
  m_bShowHint = bShow;
  Apply();
}

void QtControl::Apply() { m_pWidget->setToolTip(m_bShowHint ? QString::fromStdString(m_sHint) : QString()); }
