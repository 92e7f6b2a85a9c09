#include "platform/TProgressWrapper.h"

#include "platform/TProgressBar.h"

TProgressWrapper::TProgressWrapper(TProgressBar* pBar, int iTotal)
    : m_pBar(pBar), m_iStep(iTotal / 100), m_iCounter(0) {
  if (m_iStep == 0) m_iStep = 1;
  if (!m_pBar) return;
  // In 64 bits: total + step - 1 must not overflow for totals near 2^31.
  m_pBar->SetMax(static_cast<int>((static_cast<long long>(iTotal) + m_iStep - 1) / m_iStep));
  m_pBar->SetPosition(0);
  m_pBar->Show();
  m_pBar->Repaint();
}

TProgressWrapper::~TProgressWrapper() {
  if (m_pBar) m_pBar->SetPosition(0);
}

void TProgressWrapper::Step(int iUnits) {
  if (iUnits <= 0) return;
  const int c0 = m_iCounter;
  m_iCounter += iUnits;
  if (!m_pBar) return;
  // The multiples of the step among the counters c0 .. c0 + iUnits - 1 (all non-negative).
  const long long llStep = m_iStep;
  const long long llFirst = (c0 + llStep - 1) / llStep;
  const long long llEnd = (static_cast<long long>(c0) + iUnits + llStep - 1) / llStep;
  for (long long k = llFirst; k < llEnd; ++k) StepBar();
}

void TProgressWrapper::StepBar() { m_pBar->StepIt(); }
