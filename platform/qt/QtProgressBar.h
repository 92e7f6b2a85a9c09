#pragma once

#include <QProgressBar>

#include "platform/TProgressBar.h"

// The progress bar along the bottom of the window. Every change of position is painted at once: while
// a command runs the event loop does not turn, except at the steps of a busy state (QtBusyState).
class QtProgressBar : public QProgressBar, public TProgressBar {
  Q_OBJECT

 public:
  explicit QtProgressBar(QWidget* pParent = nullptr);

  int Min() const override { return minimum(); }
  int Max() const override { return maximum(); }
  void SetMax(int iMax) override { setMaximum(iMax); }
  int Position() const override { return value(); }
  void SetPosition(int iPosition) override;
  void StepIt() override;
  void Show() override { show(); }
  void Repaint() override { repaint(); }
};
