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

void TProgressWrapper::StepBar() { m_pBar->StepIt(); }
