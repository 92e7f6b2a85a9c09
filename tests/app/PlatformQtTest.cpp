/*
 * Checks the Qt canvas, image, progress bar and message boxes against exact pixels, coordinates
 * and texts. Drawing is read back from the canvas's own image, and mouse input is simulated on a
 * shown widget. Message boxes block their caller, so a ModalAnswers set up beforehand answers them
 * from the nested event loop. The failing contract ends its process, so that case runs in a child
 * process and is judged by its exit and output.
 */
#include "tests/app/PlatformQtTest.h"

#include <QProcess>
#include <QtTest>

#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtImage.h"
#include "platform/qt/QtMessages.h"
#include "platform/qt/QtProgressBar.h"
#include "tests/app/ModalAnswers.h"
#include "tests/app/QtTestRegistry.h"

TAMBOREL_QT_TEST(PlatformQtTest)

void PlatformQtTest::canvasDrawsExactPixelsIntoItsImage() {
  QtCanvas canvas(20, 10);
  // Taken once, before any drawing: the later calls must paint into this same image for the checks
  // to see them.
  const QImage& image = canvas.Image();
  // For this format pixel() reports alpha as FF, hence the leading FF in the expected colours.
  QCOMPARE(image.format(), QImage::Format_RGB32);
  QCOMPARE(image.size(), QSize(20, 10));
  QCOMPARE(image.pixel(0, 0), 0xFFFFFFFFu);  // a new picture is white
  canvas.SetBrushColor(clGray);
  // Left, top, right, bottom: columns 2 to 4 and rows 1 to 2 are filled.
  canvas.FillRect({2, 1, 5, 3});
  QCOMPARE(image.pixel(4, 2), 0xFF808080u);
  QCOMPARE(image.pixel(5, 2), 0xFFFFFFFFu);  // right edge excluded
  QCOMPARE(image.pixel(4, 3), 0xFFFFFFFFu);  // bottom edge excluded
  canvas.SetPenColor(clBlue);
  canvas.MoveTo(-5, 9);
  canvas.LineTo(25, 9);  // clipped at both ends
  QCOMPARE(image.pixel(0, 9), 0xFF0000FFu);
  QCOMPARE(image.pixel(19, 9), 0xFF0000FFu);
  canvas.MoveTo(10, 5);
  // Colours rows 5 and 6 of column 10.
  canvas.LineTo(10, 7);
  QCOMPARE(image.pixel(10, 6), 0xFF0000FFu);
  QCOMPARE(image.pixel(10, 7), 0xFFFFFFFFu);  // end point excluded
}

void PlatformQtTest::canvasTextUsesTheWindowFontOnTheBrush() {
  // The text height of 13 and digit width of 7 used below depend on this font and size.
  QCOMPARE(QtCanvas::Font().family(), QStringLiteral("DejaVu Sans"));
  QCOMPARE(QtCanvas::Font().pixelSize(), 11);
  QtCanvas canvas(40, 30);
  QCOMPARE(canvas.TextHeight("0"), 13);
  canvas.SetBrushColor(clSilver);
  canvas.TextOut(3, 4, "0");
  const QImage& image = canvas.Image();
  int iSilver = 0, iDark = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const QRgb c = image.pixel(x, y);
      // The box is 7 by 13, 91 pixels; everything outside it must still be white.
      const bool bInBox = x >= 3 && x < 10 && y >= 4 && y < 17;  // "0" is 7 pixels wide
      if (!bInBox) {
        QVERIFY2(c == 0xFFFFFFFFu, qPrintable(QStringLiteral("outside the text at %1,%2").arg(x).arg(y)));
        continue;
      }
      // Blended edge pixels may fall in neither count, so the checks below use lower limits
      // instead of exact totals.
      iSilver += c == 0xFFC0C0C0u;
      iDark += qGray(c) < 64;
    }
  QVERIFY(iSilver > 40);  // the background of the text
  QVERIFY(iDark > 8);     // the glyph itself, in black
  canvas.SetBrushStyle(TBrushStyle::bsClear);
  canvas.TextOut(20, 4, "0");
  // The brush colour is still silver, so any silver here would mean that the clear style was
  // ignored. The columns lie apart from the first digit's box.
  for (int y = 4; y < 17; ++y)
    for (int x = 20; x < 27; ++x) QVERIFY(image.pixel(x, y) != 0xFFC0C0C0u);
}

void PlatformQtTest::imageOwnsItsFirstPictureAndMapsTheMouseIntoIt() {
  QtImage image;
  image.resize(100, 50);
  QVERIFY(!image.Picture());
  // The first call to Canvas creates the picture at the widget's size of that moment, 100 by 50.
  TCanvas* pCanvas = image.Canvas();
  image.resize(200, 100);
  QCOMPARE(image.Canvas(), pCanvas);  // the first picture stays, at its first size
  QCOMPARE(image.Picture()->Width(), 100);
  QCOMPARE(image.Width(), 200);
  QList<QPoint> points;
  // All three handlers append to one list, so the comparison below also checks the order and that
  // no move was reported.
  image.OnMouseDown = [&](int x, int y) { points << QPoint(x, y); };
  image.OnMouseMove = [&](int x, int y) { points << QPoint(x, y); };
  image.OnMouseUp = [&](int x, int y) { points << QPoint(x, y); };
  image.show();
  QVERIFY(QTest::qWaitForWindowExposed(&image));
  QTest::mousePress(&image, Qt::LeftButton, {}, QPoint(50, 20));
  // The 100 by 50 picture now fills 200 by 100, so positions are halved: (50, 20) gives (25, 10),
  // and (199, 99) gives (99, 49), rounded down.
  image.SetStretch(true);
  QTest::mousePress(&image, Qt::LeftButton, {}, QPoint(50, 20));  // stretched: picture pixels
  QTest::mouseRelease(&image, Qt::LeftButton, {}, QPoint(199, 99));
  QCOMPARE(points, (QList<QPoint>{{50, 20}, {25, 10}, {99, 49}}));

  image.SetHint("441000 counts\n10.00 sec");
  QCOMPARE(image.toolTip(), QString());  // hints are off until switched on
  image.SetShowHint(true);
  QCOMPARE(image.toolTip(), QStringLiteral("441000 counts\n10.00 sec"));
  image.SetShowHint(false);
  QCOMPARE(image.toolTip(), QString());
  // Switching hints off clears only the tooltip; the stored text remains.
  QCOMPARE(image.Hint(), std::string("441000 counts\n10.00 sec"));
}

void PlatformQtTest::progressBarStepsUpToItsMax() {
  QtProgressBar bar;
  QCOMPARE(bar.Min(), 0);
  QCOMPARE(bar.Max(), 100);
  bar.SetMax(3);
  bar.SetPosition(0);
  // Two steps more than the maximum of 3: the position must stop there, neither passing it nor
  // wrapping to 0.
  for (int i = 0; i < 5; ++i) bar.StepIt();
  QCOMPARE(bar.Position(), 3);
  bar.SetPosition(0);
  QCOMPARE(bar.Position(), 0);
}

void PlatformQtTest::messageBoxesCarryTheirCaptions() {
  QtMessages messages;
  QString sCaption, sText;
  QMessageBox::StandardButtons eButtons;
  // Runs while the message call is still blocked. It copies what the box shows first, then clicks
  // OK, which closes the box and lets the call return.
  auto Note = [&](QWidget* w) {
    auto* pBox = qobject_cast<QMessageBox*>(w);
    QVERIFY(pBox);
    sCaption = pBox->windowTitle();
    sText = pBox->text();
    eButtons = pBox->standardButtons();
    pBox->button(QMessageBox::Ok)->click();
  };
  {
    // Must exist before the blocking call, since nothing after that call runs until the box is
    // answered. The inner scope ends its timer before the next box gets its own.
    ModalAnswers answers{Note};
    messages.ShowMessage("Wrong period value.");
  }
  QCOMPARE(sCaption, QStringLiteral("Tamborel"));
  QCOMPARE(sText, QStringLiteral("Wrong period value."));
  QCOMPARE(eButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
  {
    ModalAnswers answers{Note};
    messages.ErrorBox("Can not load /tmp/x.wav");
  }
  QCOMPARE(sCaption, QStringLiteral("Error"));
  QCOMPARE(sText, QStringLiteral("Can not load /tmp/x.wav"));
  QCOMPARE(eButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void PlatformQtTest::contractFailureShowsABoxAndEndsTheProcess() {
  QProcess process;
  // Starts this same test program again with a switch that makes it fail a contract, since the
  // abort would otherwise end the whole test run.
  process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--contract-failure")});
  QVERIFY(process.waitForFinished(30000));
  QCOMPARE(process.exitStatus(), QProcess::CrashExit);  // std::abort
  const QString sOut = QString::fromLocal8Bit(process.readAllStandardOutput());
  QVERIFY2(sOut.contains(QStringLiteral("box \"Tamborel\": Assertion failed: iKd <= iKf, file Block, line 42")),
           qPrintable(sOut));
  // The message must reach standard error as well as the box.
  QVERIFY(process.readAllStandardError().contains("Assertion failed: iKd <= iKf, file Block, line 42"));
}
