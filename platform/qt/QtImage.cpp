/*
 * Shows a lazily made picture in a widget, lays up to two marker lines over it and passes mouse
 * and wheel input on to handlers. Drawing goes into the picture through Canvas(), while paintEvent
 * only copies it to the screen and adds the lines, so moving a line never damages the picture.
 * Three sizes are in play: the control's present size, the control size the picture was made for
 * (m_PictureSize), and the picture's real pixels, which are more when the device pixel ratio is
 * above 1. Scaled() decides whether the first two differ in a way that painting and mouse
 * positions must allow for.
 */
#include "platform/qt/QtImage.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>

QtImage::QtImage(QWidget* pParent) : QWidget(pParent), QtControl(this) {
  setMouseTracking(true);  // moves without a button arrive too, as the handlers expect
}

QSize QtImage::PictureSizeFor(const QSize& size) const {
  const double dRatio = devicePixelRatioF();
  if (dRatio <= 1) return size;
  // Rounding up leaves no uncovered strip at the right or bottom edge: 101 control pixels at ratio
  // 1.5 are 151.5, so the picture gets 152.
  return QSize(static_cast<int>(std::ceil(size.width() * dRatio)), static_cast<int>(std::ceil(size.height() * dRatio)));
}

TCanvas* QtImage::Canvas() {
  if (!m_pPicture) {
    const double dRatio = devicePixelRatioF();
    const QSize picture = PictureSizeFor(size());
    m_pPicture = std::make_unique<QtCanvas>(picture.width(), picture.height(), dRatio > 1 ? dRatio : 1);
    m_PictureSize = size();
  }
  // update() only queues a paint, so what the caller draws right after this call is included in
  // it.
  update();
  return m_pPicture.get();
}

void QtImage::resizeEvent(QResizeEvent* pEvent) {
  QWidget::resizeEvent(pEvent);
  if (!m_bFollowSize || !m_pPicture) return;
  const QSize picture = PictureSizeFor(size());
  if (picture == QSize(m_pPicture->Width(), m_pPicture->Height())) return;
  // The canvas object stays and only its pixels are replaced, so pointers from Canvas() remain
  // valid. The new m_PictureSize is set before the handler runs, so that Width() and Height()
  // already agree with the picture being redrawn.
  m_pPicture->Resize(picture.width(), picture.height());
  m_PictureSize = size();
  if (OnPictureResized) OnPictureResized();
  update();
}

bool QtImage::Scaled() const { return m_bStretch && m_pPicture && m_PictureSize != size(); }

void QtImage::ClearPicture() {
  m_pPicture.reset();
  update();
}

void QtImage::SetPlayLine(double dFraction) {
  // Anything outside 0 to below 1 becomes -1, NaN included since its comparisons fail; the
  // equality test below then works for every input and saves a repaint when nothing changed.
  const double dLine = dFraction >= 0 && dFraction < 1 ? dFraction : -1;
  if (dLine == m_dPlayLine) return;
  m_dPlayLine = dLine;
  update();
}

int QtImage::PlayLineColumn() const {
  // The fraction is below 1, so the column stays inside the control: 0.999 of 300 pixels is 299.7,
  // column 299.
  return m_dPlayLine < 0 ? -1 : static_cast<int>(std::floor(m_dPlayLine * width()));
}

void QtImage::SetMarkLine(double dFraction) {
  const double dLine = dFraction >= 0 && dFraction < 1 ? dFraction : -1;
  if (dLine == m_dMarkLine) return;
  m_dMarkLine = dLine;
  update();
}

int QtImage::MarkLineColumn() const {
  return m_dMarkLine < 0 ? -1 : static_cast<int>(std::floor(m_dMarkLine * width()));
}

void QtImage::SetStretch(bool bStretch) {
  m_bStretch = bStretch;
  update();
}

void QtImage::paintEvent(QPaintEvent*) {
  if (!m_pPicture || m_pPicture->Image().isNull()) return;
  QPainter painter(this);
  if (Scaled())
    painter.drawImage(rect(), m_pPicture->Image());
  else
    painter.drawImage(0, 0, m_pPicture->Image());
  // The mark line comes first so that the play line covers it in a shared column. PaintLine judges
  // brightness from the picture and not from the screen, so the first line does not influence the
  // colour of the second.
  if (const int x = MarkLineColumn(); x >= 0) PaintLine(painter, x, kMarkLineOnLight, kMarkLineOnDark);
  if (const int x = PlayLineColumn(); x >= 0) PaintLine(painter, x, kPlayLineOnLight, kPlayLineOnDark);
  if (hasFocus()) {  // only from the keyboard: a strip that takes focus says so
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so without
    // the adjustment its right and bottom sides would be cut off.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

namespace {

// Relative luminance of an sRGB colour, as the contrast guidelines define it.
double Luminance(QRgb rgb) {
  const auto Linear = [](int c) {
    const double d = c / 255.0;
    return d <= 0.04045 ? d / 12.92 : std::pow((d + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * Linear(qRed(rgb)) + 0.7152 * Linear(qGreen(rgb)) + 0.0722 * Linear(qBlue(rgb));
}

}  // namespace

// No one colour stands out 3:1 against both the white ground and the blue trace: the line is red where
// the picture beneath is light and yellow where it is dark, at least 3:1 against either.
void QtImage::PaintLine(QPainter& painter, int x, const QColor& onLight, const QColor& onDark) {
  const QImage& image = m_pPicture->Image();
  const double dRatio = m_pPicture->Ratio();
  // Leads from control pixels to picture pixels. A picture made for 100 pixels at ratio 2 is 200
  // wide; stretched over 400 it gives 200 / 800 = 0.25, so column 100 samples 100.5 * 2 * 0.25 =
  // 50.25, picture column 50.
  const double dScaleX = Scaled() && width() > 0 ? image.width() / (width() * dRatio) : 1.0;
  const double dScaleY = Scaled() && height() > 0 ? image.height() / (height() * dRatio) : 1.0;
  const int px = std::min(image.width() - 1, static_cast<int>((x + 0.5) * dRatio * dScaleX));
  for (int y = 0; y < height(); ++y) {
    const int py = static_cast<int>((y + 0.5) * dRatio * dScaleY);
    // Pure blue has luminance 0.0722 and counts as dark, white has 1 and counts as light. Rows
    // below the picture's end take the light colour without reading a pixel.
    const bool bDark = px >= 0 && py < image.height() && Luminance(image.pixel(px, py)) < 0.3;
    painter.fillRect(QRect(x, y, 1, 1), bDark ? onDark : onLight);
  }
}

// Positions outside the control (while a button is held) map outside the picture the same way.
QPoint QtImage::PicturePoint(const QPointF& widgetPoint) const {
  double x = widgetPoint.x(), y = widgetPoint.y();
  if (Scaled() && width() > 0 && height() > 0) {
    x = x * m_PictureSize.width() / width();
    y = y * m_PictureSize.height() / height();
  }
  // Rounding down instead of towards zero keeps a position just left of or above the control
  // outside: -0.5 becomes -1, not 0.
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

// Notches of 120 eighths of a degree; a touchpad gives parts of one.
void QtImage::wheelEvent(QWheelEvent* pEvent) {
  // Without a handler the base class leaves the event unaccepted, so a parent widget can still
  // scroll with it.
  if (!OnWheel) return QWidget::wheelEvent(pEvent);
  const QPoint delta = pEvent->angleDelta();
  const bool bSideways = delta.x() != 0 || (pEvent->modifiers() & Qt::ShiftModifier);
  // A horizontal delta wins over a vertical one; with Shift and only a vertical delta, that delta
  // is used as the sideways amount. A delta of 120 is 1 step, 30 is 0.25.
  const int iDelta = delta.x() != 0 ? delta.x() : delta.y();
  OnWheel(PicturePoint(pEvent->position()).x(), iDelta / 120.0, bSideways);
  pEvent->accept();
}

void QtImage::mouseReleaseEvent(QMouseEvent* pEvent) {
  const QPoint p = PicturePoint(pEvent->position());
  if (OnMouseUp) OnMouseUp(p.x(), p.y());
}
