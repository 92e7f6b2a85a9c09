#include "platform/qt/QtImage.h"

#include <cmath>

#include <QMouseEvent>
#include <QPainter>

QtImage::QtImage(QWidget* pParent) : QWidget(pParent), QtControl(this) {
  setMouseTracking(true);  // moves without a button arrive too, as the handlers expect
}

TCanvas* QtImage::Canvas() {
  if (!m_pPicture) m_pPicture = std::make_unique<QtCanvas>(width(), height());
  update();
  return m_pPicture.get();
}

void QtImage::SetStretch(bool bStretch) {
  m_bStretch = bStretch;
  update();
}

void QtImage::paintEvent(QPaintEvent*) {
  if (!m_pPicture || m_pPicture->Image().isNull()) return;
  QPainter painter(this);
  if (m_bStretch)
    painter.drawImage(rect(), m_pPicture->Image());
  else
    painter.drawImage(0, 0, m_pPicture->Image());
}

// Positions outside the control (while a button is held) map outside the picture the same way.
QPoint QtImage::PicturePoint(const QPointF& widgetPoint) const {
  double x = widgetPoint.x(), y = widgetPoint.y();
  if (m_bStretch && m_pPicture && width() > 0 && height() > 0) {
    x = x * m_pPicture->Width() / width();
    y = y * m_pPicture->Height() / height();
  }
  return QPoint(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
}

void QtImage::mousePressEvent(QMouseEvent* pEvent) {
  const QPoint p = PicturePoint(pEvent->position());
  if (OnMouseDown) OnMouseDown(p.x(), p.y());
}

void QtImage::mouseMoveEvent(QMouseEvent* pEvent) {
  const QPoint p = PicturePoint(pEvent->position());
  if (OnMouseMove) OnMouseMove(p.x(), p.y());
}

void QtImage::mouseReleaseEvent(QMouseEvent* pEvent) {
  const QPoint p = PicturePoint(pEvent->position());
  if (OnMouseUp) OnMouseUp(p.x(), p.y());
}
