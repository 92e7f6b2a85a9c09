#include "platform/qt/QtProgressBar.h"

#include <algorithm>

QtProgressBar::QtProgressBar(QWidget* pParent) : QProgressBar(pParent) {
  setRange(0, 100);
  setValue(0);
  setTextVisible(false);
}

void QtProgressBar::SetPosition(int iPosition) {
  setValue(std::clamp(iPosition, minimum(), maximum()));
  repaint();
}

void QtProgressBar::StepIt() {
  setValue(std::min(value() + 1, maximum()));
  repaint();
}
