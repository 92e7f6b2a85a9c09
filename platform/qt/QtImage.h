#pragma once

#include <functional>
#include <memory>

#include <QColor>
#include <QWidget>

class QPainter;

#include "platform/TImage.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtControl.h"

// An image control: it owns a picture, created at the control's size the first time its canvas is asked
// for and kept at that size ever after (unless the picture follows the control's size), and shows it at
// its top-left corner or, in stretch mode, stretched over the whole control. Mouse press, move and release reach the handlers in picture pixels.
// The hint is the control's tooltip.
//
// On a display whose device pixel ratio r is above 1 the picture has r times as many pixels each way and
// is shown one picture pixel to one display pixel; Width(), Height() and the mouse stay in the control's
// own pixels, so what is drawn maps to the same points as at ratio 1.
inline const QColor kPlayLineOnLight{224, 0, 0}, kPlayLineOnDark{255, 224, 0};
inline const QColor kMarkLineOnLight{0, 128, 0}, kMarkLineOnDark{0, 255, 0};

class QtImage : public QWidget, public TImage, public QtControl {
  Q_OBJECT

 public:
  explicit QtImage(QWidget* pParent = nullptr);

  // The control's size; in stretch mode the picture's own (in control pixels, as made), which is what
  // the mouse positions and the drawing are measured in.
  int Width() const override { return Scaled() ? m_PictureSize.width() : width(); }
  int Height() const override { return Scaled() ? m_PictureSize.height() : height(); }
  // Asking for the canvas means drawing: the control repaints at the next turn of the event loop.
  TCanvas* Canvas() override;

  void SetStretch(bool bStretch);
  bool Stretch() const { return m_bStretch; }
  // When the control changes its size, the picture (the same canvas) takes the new size, white, and
  // OnPictureResized draws it again.
  void SetPictureFollowsSize(bool bFollow) { m_bFollowSize = bFollow; }
  std::function<void()> OnPictureResized;
  // The picture, or null before the canvas was first asked for.
  QtCanvas* Picture() const { return m_pPicture.get(); }
  // Back to no picture, as the control started: nothing drawn until the canvas is asked for again.
  // No one may still hold the old canvas.
  void ClearPicture();

  // A one-pixel line over the picture (never in it) at dFraction of the width, 0 <= dFraction < 1; a
  // negative value takes it away. It is kPlayLineOnLight over light pixels, kPlayLineOnDark over dark.
  void SetPlayLine(double dFraction);
  // The control's column the line is drawn in, -1 without a line.
  int PlayLineColumn() const;
  // A second line of the same kind, in green, marking a place (where playback starts); under the play
  // line where both fall on one column.
  void SetMarkLine(double dFraction);
  int MarkLineColumn() const;

  std::function<void(int x, int y)> OnMouseDown, OnMouseMove, OnMouseUp;
  // The wheel over the control at x: dSteps notches (positive away from the user), and whether it asks to
  // move sideways (a sideways wheel, or Shift) rather than to zoom.
  std::function<void(int x, double dSteps, bool bSideways)> OnWheel;

 protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void mousePressEvent(QMouseEvent* pEvent) override;
  void mouseMoveEvent(QMouseEvent* pEvent) override;
  void mouseReleaseEvent(QMouseEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void wheelEvent(QWheelEvent* pEvent) override;

 private:
  QPoint PicturePoint(const QPointF& widgetPoint) const;
  QSize PictureSizeFor(const QSize& size) const;
  // Whether the picture is drawn scaled: stretch mode, and a control not of the picture's own size.
  bool Scaled() const;
  void PaintLine(QPainter& painter, int x, const QColor& onLight, const QColor& onDark);

  std::unique_ptr<QtCanvas> m_pPicture;
  bool m_bStretch = false;
  bool m_bFollowSize = false;
  QSize m_PictureSize;  // the control's size the picture was made for
  double m_dPlayLine = -1;
  double m_dMarkLine = -1;
};
