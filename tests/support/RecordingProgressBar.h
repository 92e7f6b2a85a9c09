/*
 * Draws nothing: the code under test drives it through TProgressBar, and the test then reads the
 * public fields.
 */
#pragma once

#include <algorithm>

#include "platform/TProgressBar.h"

// A progress bar that counts what is done to it.
class RecordingProgressBar : public TProgressBar {
 public:
  int Min() const override { return 0; }
  int Max() const override { return m_iMax; }
  void SetMax(int iMax) override { m_iMax = iMax; }
  int Position() const override { return m_iPosition; }
  void SetPosition(int iPosition) override { m_iPosition = iPosition; }
  void StepIt() override {
    // The position stops at the maximum while the counts go on, so m_iSteps can exceed m_iMax.
    m_iPosition = std::min(m_iPosition + 1, m_iMax);
    ++m_iSteps;
    ++m_iRepaints;
  }
  void Show() override { m_bShown = true; }
  void Repaint() override { ++m_iRepaints; }

  int m_iMax = 100;
  int m_iPosition = 0;
  int m_iSteps = 0;
  int m_iRepaints = 0;
  bool m_bShown = false;
};
