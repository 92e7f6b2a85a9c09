/*
 * Draws text and keeps one block of 32-bit pixels that the line drawing and the QImage both look
 * into. Each view holds a bare pointer to those pixels, so a change of size has to renew both
 * views together. Text is measured and drawn with the same scaled font, which keeps TextHeight in
 * step with what TextOut paints.
 */
#include "platform/qt/QtCanvas.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QPainter>

QtCanvasPixels::QtCanvasPixels(int iWidth, int iHeight)
    : m_Pixels(static_cast<std::size_t>(std::max(iWidth, 0)) * std::max(iHeight, 0), 0xFFFFFFFFu) {}

// The same row length is given twice in different units: PixelCanvas takes it in pixels, QImage in
// bytes, hence the factor 4. A ratio of 1 or less is stored as 1.
QtCanvas::QtCanvas(int iWidth, int iHeight, double dRatio)
    : QtCanvasPixels(iWidth, iHeight),
      PixelCanvas(m_Pixels.data(), std::max(iWidth, 0), std::max(iHeight, 0), std::max(iWidth, 0)),
      m_Image(reinterpret_cast<uchar*>(m_Pixels.data()), std::max(iWidth, 0), std::max(iHeight, 0),
              std::max(iWidth, 0) * 4, QImage::Format_RGB32),
      m_dRatio(dRatio > 1 ? dRatio : 1) {
  if (m_dRatio > 1) m_Image.setDevicePixelRatio(m_dRatio);
}

void QtCanvas::Resize(int iWidth, int iHeight) {
  iWidth = std::max(iWidth, 0);
  iHeight = std::max(iHeight, 0);
  m_Image = QImage();  // the old view goes before its pixels do
  m_Pixels.assign(static_cast<std::size_t>(iWidth) * iHeight, 0xFFFFFFFFu);
  // Assigning the vector may have moved the pixels, so the drawing side needs the new address
  // before anyone draws again.
  Rebind(m_Pixels.data(), iWidth, iHeight, iWidth);
  m_Image = QImage(reinterpret_cast<uchar*>(m_Pixels.data()), iWidth, iHeight, iWidth * 4, QImage::Format_RGB32);
  if (m_dRatio > 1) m_Image.setDevicePixelRatio(m_dRatio);
}

QFont QtCanvas::TextFont() const {
  QFont font = Font();
  // The size is rounded to whole pixels: at ratio 1.5, 11 * 1.5 = 16.5 becomes 17; at ratio 2 it
  // is 22.
  if (m_dRatio > 1) font.setPixelSize(static_cast<int>(std::lround(font.pixelSize() * m_dRatio)));
  return font;
}

QFont QtCanvas::Font() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

void QtCanvas::TextOut(int x, int y, const std::string& sText) {
  if (m_Pixels.empty()) return;
  // A painter of its own on a fresh view: painting on the shared m_Image could make it detach.
  QImage image(reinterpret_cast<uchar*>(m_Pixels.data()), Width(), Height(), Width() * 4, QImage::Format_RGB32);
  // This view has no device pixel ratio set, so x and y count picture pixels and only the font is
  // enlarged.
  QPainter painter(&image);
  const QFont font = TextFont();
  painter.setFont(font);
  const QFontMetrics metrics(font);
  const QString text = QString::fromStdString(sText);
  if (BrushStyle() == TBrushStyle::bsSolid)
    painter.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), QColor::fromRgb(BrushColor()));
  painter.setPen(Qt::black);
  // drawText takes the baseline; adding the ascent makes y the top of the text, in line with the
  // filled background.
  painter.drawText(x, y + metrics.ascent(), text);
}

int QtCanvas::TextHeight(const std::string&) const { return QFontMetrics(TextFont()).height(); }
