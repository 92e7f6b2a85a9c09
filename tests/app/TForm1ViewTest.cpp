#include "tests/app/TForm1ViewTest.h"

#include <algorithm>
#include <cmath>

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/TForm1.h"
#include "platform/qt/QtImage.h"
#include "tests/app/QtTestRegistry.h"

TAMBOREL_QT_TEST(TForm1ViewTest)

namespace {

// The widget as it is on the screen, in display pixels.
QImage Shown(QWidget* pWidget) { return pWidget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

double Luminance(QRgb rgb) {
  const auto Linear = [](int c) {
    const double d = c / 255.0;
    return d <= 0.04045 ? d / 12.92 : std::pow((d + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * Linear(qRed(rgb)) + 0.7152 * Linear(qGreen(rgb)) + 0.0722 * Linear(qBlue(rgb));
}

double Contrast(QRgb a, QRgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Rows where the line stands out at least 3:1 against what it covers, in a colour of neither the
// ground nor the trace.
int ContrastingRows(const QImage& playing, const QImage& idle, int x) {
  int n = 0;
  for (int y = 0; y < playing.height(); ++y) {
    const QRgb line = playing.pixel(x, y), under = idle.pixel(x, y);
    n += Contrast(line, under) >= 3 && line != qRgb(255, 255, 255) && line != qRgb(0, 0, 255);
  }
  return n;
}

}  // namespace

// The line stands at the column of the sample the device says it has played, follows it while the
// sound plays, and goes at a stop and at the end. The strip's picture never holds it.
void TForm1ViewTest::playPositionIsDrawnOverTheStripFromTheDevice() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  CreateSine(form);  // 4410 samples
  const QImage picture = form.Image1->Picture()->Image().copy();
  const QImage idle = Shown(form.Image1);
  QCOMPARE(form.Image1->PlayLineColumn(), -1);

  m_Device->m_uPlayedBytes = 0;
  QTest::mouseClick(form.PlayBtn, Qt::LeftButton);
  QCOMPARE(form.Image1->PlayLineColumn(), 0);
  m_Device->m_uPlayedBytes = 2 * 2205;  // half of the sound heard
  QTRY_COMPARE(form.Image1->PlayLineColumn(), 269);  // 2205 * 539 / 4410, truncated
  const QImage playing = Shown(form.Image1);
  const double dRatio = playing.devicePixelRatio();
  const int xShown = static_cast<int>(269 * dRatio);
  QCOMPARE(ContrastingRows(playing, idle, xShown), playing.height());
  int nTraceRows = 0;  // the line crosses the trace, not only the ground
  for (int y = 0; y < idle.height(); ++y) nTraceRows += idle.pixel(xShown, y) == qRgb(0, 0, 255);
  QVERIFY(nTraceRows > 10);
  QCOMPARE(form.Image1->Picture()->Image(), picture);
  for (int y = 0; y < playing.height(); ++y)
    for (int x = 0; x < playing.width(); ++x)
      if (x < xShown || x >= xShown + static_cast<int>(dRatio)) QCOMPARE(playing.pixel(x, y), idle.pixel(x, y));

  m_Device->m_uPlayedBytes = 2 * 4410;
  QTRY_COMPARE(form.Image1->PlayLineColumn(), 538);  // the last sample, at the last column
  QTest::mouseClick(form.PlayBtn, Qt::LeftButton);  // "Sto&p"
  QCOMPARE(form.Image1->PlayLineColumn(), -1);
  QCOMPARE(Shown(form.Image1), idle);

  QTest::mouseClick(form.PlayBtn, Qt::LeftButton);
  QVERIFY(form.Image1->PlayLineColumn() >= 0);
  m_Device->Finish(m_Device->LastHandle());  // heard to the end
  DeliverNotices(*m_Device);
  QTRY_COMPARE(form.PlayBtn->text(), QStringLiteral("&Play"));
  QCOMPARE(form.Image1->PlayLineColumn(), -1);
}

// At ratio 1 the pictures have the controls' sizes (the pixel tests pin what is in them). Above 1 they
// have the display's pixels and are painted one to one, not magnified: the screen shows exactly the
// picture, and the picture is no 2 x 2 enlargement. The mouse still sets the same points.
void TForm1ViewTest::picturesHaveTheDisplaysPixels() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  CreateSine(form);
  const double dRatio = form.devicePixelRatioF();
  if (qEnvironmentVariable("QT_SCALE_FACTOR") == QStringLiteral("2")) QCOMPARE(dRatio, 2.0);
  for (QtImage* pStrip : {form.Image1, form.RhythmImage}) {
    QtCanvas* pPicture = pStrip->Picture();
    QCOMPARE(pPicture->Width(), static_cast<int>(std::ceil(pStrip->width() * dRatio)));
    QCOMPARE(pPicture->Height(), static_cast<int>(std::ceil(pStrip->height() * dRatio)));
    QCOMPARE(pPicture->Image().devicePixelRatio(), dRatio);
    const QImage shown = Shown(pStrip);
    QCOMPARE(shown.size(), pPicture->Image().size());
    QCOMPARE(shown, pPicture->Image().convertToFormat(QImage::Format_RGB32));
    if (dRatio >= 2) {
      int iFine = 0;  // blocks of 2 x 2 that are not one colour: lines and letters at the finer pixels
      const QImage& p = pPicture->Image();
      for (int y = 0; y + 1 < p.height(); y += 2)
        for (int x = 0; x + 1 < p.width(); x += 2)
          iFine += p.pixel(x, y) != p.pixel(x + 1, y) || p.pixel(x, y) != p.pixel(x, y + 1) ||
                   p.pixel(x, y) != p.pixel(x + 1, y + 1);
      QVERIFY(iFine > 100);
    }
  }
  QTest::mouseClick(form.RhythmImage, Qt::LeftButton, {}, QPoint(10, 0));
  QCOMPARE(form.Envelope()[10], 1.0);
  QTest::mouseClick(form.RhythmImage, Qt::LeftButton, {}, QPoint(368, 144));
  QCOMPARE(form.Envelope()[368], 0.0);
}
