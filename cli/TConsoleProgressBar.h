#pragma once

#include <string>

#include "platform/TProgressBar.h"

// A text progress bar on stderr, redrawn in place on one line, erased when the job puts it back to 0.
// Only for a terminal: ForStderr() gives nullptr when stderr is not one, so that logs and pipes get no
// bar characters.
class TConsoleProgressBar : public TProgressBar {
 public:
  static TConsoleProgressBar* ForStderr();  // the one bar of the process, or nullptr

  // The words in front of the bar ("rhythm 2/3").
  void SetLabel(const std::string& sLabel) { m_sLabel = sLabel; }

  int Min() const override { return 0; }
  int Max() const override { return m_iMax; }
  void SetMax(int iMax) override { m_iMax = iMax; }
  int Position() const override { return m_iPosition; }
  void SetPosition(int iPosition) override;
  void StepIt() override;
  void Show() override {}
  void Repaint() override;

 private:
  void Erase();

  std::string m_sLabel;
  int m_iMax = 100;
  int m_iPosition = 0;
  bool m_bShown = false;
};
