#include "platform/qt/QtProgressBar.h"

#include <algorithm>

#include "platform/qt/QtBusyState.h"

QtProgressBar::QtProgressBar(QWidget* pParent) : QProgressBar(pParent) {
  setRange(0, 100);
  setValue(0);
  setTextVisible(false);
}

void QtProgressBar::SetPosition(int iPosition) {
  setValue(std::clamp(iPosition, minimum(), maximum()));
  repaint();
}

// A step is also where a running command lets the window repaint and its timers run.
void QtProgressBar::StepIt() {
  setValue(std::min(value() + 1, maximum()));
  repaint();
  QtBusyState::Pump();
}
