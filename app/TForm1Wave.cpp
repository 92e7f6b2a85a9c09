#include <cmath>
#include <cstdlib>

#include <QApplication>
#include <QCursor>
#include <QScrollBar>

#include "app/TForm1.h"
#include "platform/qt/QtBusyState.h"
#include "platform/qt/QtImage.h"

namespace {
constexpr double kWheelZoom = 1.5;  // per notch
constexpr double kWheelMove = 0.1;  // of the view, per notch
}  // namespace

// The failed load's picture when there is no sound; the designed drawing of the whole sound, or of the
// part in view.
void TForm1::DrawWave() {
  QtCanvas* pPicture = Image1->Picture();
  if (!pPicture) return;  // the blank start stays blank
  if (!m_pSignal)
    WaveSignal(nullptr).Draw(pPicture);
  else if (m_View.IsWhole())
    m_pSignal->Draw(pPicture);
  else
    m_pSignal->DrawRange(pPicture, pPicture->ClipRect(), m_View.First(), m_View.Count());
  Image1->update();
}

void TForm1::ResetView() {
  m_View.Reset(m_pSignal ? m_pSignal->GetLength() : 0);
  m_iPlayStart = 0;
}

void TForm1::FitView() {
  const int n = m_pSignal ? m_pSignal->GetLength() : 0;
  if (n != m_View.Samples()) ResetView();
}

void TForm1::ShowView() {
  DrawWave();
  const bool bPart = m_pSignal && !m_View.IsWhole();
  if (bPart) {
    const QSignalBlocker block(WaveScrollBar);
    WaveScrollBar->setRange(0, m_View.Samples() - m_View.Count());
    WaveScrollBar->setPageStep(m_View.Count());
    WaveScrollBar->setSingleStep(std::max(1, m_View.Count() / 10));
    WaveScrollBar->setValue(m_View.First());
  }
  WaveScrollBar->setVisible(bPart);
  Image1->SetMarkLine(m_pSignal && m_iPlayStart > 0 ? m_View.PointOf(m_iPlayStart) : -1);
  if (m_PlayPositionTimer.isActive()) PlayPositionTick();
}

// The point of the strip under the mouse, or its middle when the mouse is elsewhere.
double TForm1::PointerPoint() const {
  const QPoint p = Image1->mapFromGlobal(QCursor::pos());
  if (!Image1->rect().contains(p) || Image1->width() <= 0) return 0.5;
  return (p.x() + 0.5) / Image1->width();
}

void TForm1::WaveMouseDown(int x, int) {
  if (QtBusyState::Busy() || !m_pSignal) return;
  m_iPressX = x;
  m_iPressFirst = m_View.First();
  m_bPanning = false;
}

// A move beyond the drag distance makes the press a drag: the sound follows the mouse.
void TForm1::WaveMouseMove(int x, int) {
  if (m_iPressX < 0 || !m_pSignal) return;
  if (!m_bPanning && std::abs(x - m_iPressX) < QApplication::startDragDistance()) return;
  m_bPanning = true;
  const double dPerPixel = static_cast<double>(m_View.Count()) / std::max(1, Image1->width());
  m_View.ScrollTo(m_iPressFirst - static_cast<int>(std::lround((x - m_iPressX) * dPerPixel)));
  ShowView();
}

// A click (no drag) sets where playback starts; a sound that plays goes on as it was.
void TForm1::WaveMouseUp(int x, int y) {
  if (m_iPressX < 0) return;
  WaveMouseMove(x, y);
  m_iPressX = -1;
  if (m_bPanning || !m_pSignal) return;
  m_iPlayStart = m_View.SampleAt((x + 0.5) / std::max(1, Image1->width()));
  ShowView();
}

void TForm1::WaveWheel(int x, double dSteps, bool bSideways) {
  if (QtBusyState::Busy() || !m_pSignal) return;
  if (bSideways)
    m_View.ScrollBy(-static_cast<int>(std::lround(dSteps * kWheelMove * m_View.Count())));
  else
    m_View.ZoomAt(std::pow(kWheelZoom, dSteps), (x + 0.5) / std::max(1, Image1->width()));
  ShowView();
}

void TForm1::ZoomClick(double dFactor) {
  if (QtBusyState::Busy() || !m_pSignal) return;
  m_View.ZoomAt(dFactor, PointerPoint());
  ShowView();
}

void TForm1::WholeSoundClick() {
  if (QtBusyState::Busy() || !m_pSignal || m_View.IsWhole()) return;
  m_View.Reset(m_pSignal->GetLength());
  ShowView();
}
