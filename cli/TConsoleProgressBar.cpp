/*
 * Draws one shared bar on stderr by returning to the line's start and overwriting it. Steps
 * repaint it, and a return to position 0 blanks it, which m_bShown limits to a bar that is on
 * screen.
 */
#include "cli/TConsoleProgressBar.h"

#include <unistd.h>

#include <cstdio>

#include "cli/QuietRun.h"

namespace {

constexpr int kWidth = 40;  // characters between the brackets

}  // namespace

TConsoleProgressBar* TConsoleProgressBar::ForStderr() {
  static TConsoleProgressBar bar;
  return isatty(STDERR_FILENO) && !IsQuietRun() ? &bar : nullptr;
}

void TConsoleProgressBar::SetPosition(int iPosition) {
  const bool bBack = iPosition == 0 && m_iPosition != 0;
  m_iPosition = iPosition;
  if (bBack) Erase();
}

void TConsoleProgressBar::StepIt() {
  if (m_iPosition < m_iMax) ++m_iPosition;
  Repaint();
}

void TConsoleProgressBar::Repaint() {
  // Widened before multiplying, so a large position cannot overflow an int; position 50 of 100
  // gives 20 marks and 50%.
  const long long iDone = m_iMax > 0 ? static_cast<long long>(m_iPosition) * kWidth / m_iMax : 0;
  const long long iPercent = m_iMax > 0 ? static_cast<long long>(m_iPosition) * 100 / m_iMax : 0;
  std::string sBar(kWidth, ' ');
  for (long long i = 0; i < iDone && i < kWidth; ++i) sBar[static_cast<std::size_t>(i)] = '#';
  std::fprintf(stderr, "\r%s [%s] %3lld%%", m_sLabel.c_str(), sBar.c_str(), iPercent);
  std::fflush(stderr);
  m_bShown = true;
}

void TConsoleProgressBar::Erase() {
  if (!m_bShown) return;
  // The 8 covers what surrounds label and marks: a space, two brackets, another space, three
  // digits and the percent sign.
  const std::string sBlank(m_sLabel.size() + kWidth + 8, ' ');
  std::fprintf(stderr, "\r%s\r", sBlank.c_str());
  std::fflush(stderr);
  m_bShown = false;
}
