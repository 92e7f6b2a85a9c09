#include "tests/app/TForm1ShapeMenuTest.h"

#include <cstdint>
#include <vector>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "app/TForm1.h"
#include "platform/qt/QtBusyState.h"
#include "platform/qt/QtImage.h"
#include "rhythm/EnvelopeShapes.h"
#include "rhythm/SeamlessCo.h"
#include "rhythm/TestPattern.h"
#include "tests/app/QtTestRegistry.h"

TAMBOREL_QT_TEST(TForm1ShapeMenuTest)

namespace {

QImage Strip(TForm1& form) { return form.RhythmImage->Picture()->Image().copy(); }

QStringList Texts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* pAction : menu.actions()) texts << pAction->text();
  return texts;
}

void RightClick(TForm1& form, QPoint p) {
  QTest::mousePress(form.RhythmImage, Qt::RightButton, {}, p);
  QTest::mouseRelease(form.RhythmImage, Qt::RightButton, {}, p);
}

// Clicks the named entry of the open menu, as the user would.
void Choose(QMenu& menu, const QString& sName) {
  for (QAction* pAction : menu.actions()) {
    if (pAction->text() != sName) continue;
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(pAction).center());
    return;
  }
  QFAIL(qPrintable("no entry " + sName));
}

// A right click on the strip, then the entry.
void ChooseShape(TForm1& form, const QString& sName, QPoint at = QPoint(180, 70)) {
  RightClick(form, at);
  QVERIFY(form.ShapeMenu().isVisible());
  Choose(form.ShapeMenu(), sName);
  QVERIFY(!form.ShapeMenu().isVisible());
}

// A sound whose rhythm pass has set the seam to something no shape gives.
void WithPassedSeam(TForm1& form, const QString& sSound) {
  form.PeriodEdit->setText(QStringLiteral("0.05"));
  form.LoadSound(sSound);
  QTest::mouseClick(form.RhythmButton, Qt::LeftButton);
}

// One gesture on the strip with one button: press at the first point, moves through the middle ones,
// release at the last.
void Gesture(QtImage* pStrip, Qt::MouseButton eButton, const std::vector<QPoint>& points) {
  QTest::mousePress(pStrip, eButton, {}, points.front());
  for (std::size_t i = 1; i + 1 < points.size(); ++i) QTest::mouseMove(pStrip, points[i]);
  QTest::mouseRelease(pStrip, eButton, {}, points.back());
}

}  // namespace

void TForm1ShapeMenuTest::initTestCase() {
  QVERIFY(m_Files.IsValid());
  std::vector<std::int16_t> samples(6000);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>((i * 53) % 24000 - 12000);
  WriteWav(Path("saw.wav").toStdString(), samples, 1, 22050);
}

// In menu order, each entry sets the 369 points exactly as the core's shape does, keeps the seam the
// pass left, and redraws the strip as the core's redraw draws the same points.
void TForm1ShapeMenuTest::eachShapeGivesTheCoresPointsAndPicture() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  WithPassedSeam(form, Path("saw.wav"));
  Gesture(form.RhythmImage, Qt::LeftButton, {{30, 20}, {200, 100}, {200, 100}});  // so that "flat" is a change
  SeamlessCo& e = form.Envelope();
  const double dSeam = e[369];
  QVERIFY(dSeam != 0.5);

  const QStringList names{"flat", "test", "sine", "triangle", "saw-up", "saw-down", "square", "pulse", "decay"};
  QCOMPARE(Texts(form.ShapeMenu()), names);
  QtImage refStrip;
  refStrip.resize(form.RhythmImage->size());
  for (const EnvelopeShapeName& entry : kEnvelopeShapes) {
    const QString sName = QString::fromUtf8(entry.pszName);
    const int nSteps = form.History().Count();
    ChooseShape(form, sName);
    SeamlessCo ref(&refStrip, 0.25);
    ref.SetSeam(dSeam);
    SetEnvelopeShape(ref, entry.eShape);
    QVERIFY2(Points(e) == Points(ref), qPrintable(sName));
    QVERIFY2(Strip(form) == refStrip.Picture()->Image(), qPrintable(sName));
    QCOMPARE(form.History().Count(), nSteps + 1);
  }

  // As with "Test": the shape already there is no new step.
  const int nSteps = form.History().Count();
  const std::vector<double> decay = Points(e);
  ChooseShape(form, QStringLiteral("decay"));
  QCOMPARE(form.History().Count(), nSteps);
  QVERIFY(Points(e) == decay);

  // "test" in the menu is the "Test" button, picture and all.
  ChooseShape(form, QStringLiteral("test"));
  const std::vector<double> fromMenu = Points(e);
  const QImage menuPicture = Strip(form);
  ChooseShape(form, QStringLiteral("flat"));
  QTest::mouseClick(form.TestButton, Qt::LeftButton);
  QVERIFY(Points(e) == fromMenu);
  QCOMPARE(Strip(form), menuPicture);
}

// After a stroke over a passed seam, a shape and then Ctrl+Z: every point and the seam as they were,
// the strip as it was; Ctrl+Y brings the shape back.
void TForm1ShapeMenuTest::aShapeIsOneStepUndoneAndRedoneExactly() {
  TForm1 form;
  form.show();
  form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  WithPassedSeam(form, Path("saw.wav"));
  Gesture(form.RhythmImage, Qt::LeftButton, {{30, 20}, {90, 60}, {160, 100}, {160, 100}});
  form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  form.TestButton->setFocus();
  SeamlessCo& e = form.Envelope();
  const std::vector<double> before = Points(e);
  const QImage beforePicture = Strip(form);
  const int nSteps = form.History().Count();

  for (const char* pszShape : {"sine", "pulse"}) {
    ChooseShape(form, QString::fromUtf8(pszShape), QPoint(300, 20));
    form.activateWindow();  // the offscreen platform leaves the closed menu active
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(form.History().Count(), nSteps + 1);
    const std::vector<double> shaped = Points(e);
    const QImage shapedPicture = Strip(form);
    QVERIFY(shaped != before);

    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(Points(e) == before);
    QCOMPARE(e[369], before[369]);
    QCOMPARE(Strip(form), beforePicture);

    QTest::keyClick(&form, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(Points(e) == shaped);
    QCOMPARE(Strip(form), shapedPicture);
    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);  // back for the next shape
    QVERIFY(Points(e) == before);
  }
}

// The same gesture with the right button and with the left on two windows: a click, or a press that
// moves less than the drag distance, draws nothing and opens the menu where it was released; a drag
// draws exactly what the left button draws, the moves made before it counted as one included.
void TForm1ShapeMenuTest::aRightClickOpensTheMenuAndARightDragStillDraws() {
  const int d = QApplication::startDragDistance();
  QVERIFY(d > 2);
  struct Case {
    const char* pszName;
    std::vector<QPoint> points;
    bool bMenu;
  };
  const Case cases[] = {
      {"click", {{100, 40}, {100, 40}}, true},
      {"jitter", {{100, 40}, {101, 41}, {100, 40 + d / 2}, {101, 40}}, true},
      {"drag", {{100, 40}, {103, 42}, {106, 45}, {100 + d, 45}, {150, 120}, {150, 120}}, false},
      {"out of the strip", {{360, 10}, {362, 14}, {420, 200}, {420, 200}}, false},
  };
  for (const Case& c : cases) {
    TForm1 right, left;
    right.show();
    left.show();
    QVERIFY(QTest::qWaitForWindowExposed(&right));
    QVERIFY(QTest::qWaitForWindowExposed(&left));
    const std::vector<double> start = Points(right.Envelope());
    const QImage startPicture = Strip(right);
    Gesture(right.RhythmImage, Qt::RightButton, c.points);
    Gesture(left.RhythmImage, Qt::LeftButton, c.points);
    QCOMPARE(right.ShapeMenu().isVisible(), c.bMenu);
    QVERIFY2(!left.ShapeMenu().isVisible(), c.pszName);
    if (c.bMenu) {
      QVERIFY2(Points(right.Envelope()) == start, c.pszName);
      QCOMPARE(Strip(right), startPicture);
      QCOMPARE(right.History().Count(), 0);
      QCOMPARE(right.ShapeMenu().pos(), right.RhythmImage->mapToGlobal(c.points.back()));
      right.ShapeMenu().hide();
    } else {
      QVERIFY2(Points(right.Envelope()) != start, c.pszName);
      QVERIFY2(Points(right.Envelope()) == Points(left.Envelope()), c.pszName);
      QCOMPARE(Strip(right), Strip(left));
      QCOMPARE(right.History().Count(), 1);
    }
    // The strip is free again: a left click draws at once.
    QTest::mouseClick(right.RhythmImage, Qt::LeftButton, {}, QPoint(5, 0));
    QCOMPARE(right.Envelope()[5], 1.0);
  }
}

// While a command runs, a right click neither draws nor opens the menu, and an entry of a menu left
// open changes nothing.
void TForm1ShapeMenuTest::theMenuIsDroppedWhileACommandRuns() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  const std::vector<double> start = Points(form.Envelope());
  {
    QtBusyState busy;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), form.RhythmImage->mapToGlobal(QPointF(50, 50)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 50), form.RhythmImage->mapToGlobal(QPointF(50, 50)),
                        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::postEvent(form.RhythmImage, press.clone());
    QCoreApplication::postEvent(form.RhythmImage, release.clone());
    QtBusyState::Pump();
    QVERIFY(!form.ShapeMenu().isVisible());
  }
  QVERIFY(!form.ShapeMenu().isVisible());
  QVERIFY(Points(form.Envelope()) == start);

  RightClick(form, QPoint(50, 50));
  QVERIFY(form.ShapeMenu().isVisible());
  {
    QtBusyState busy;
    form.ShapeMenu().actions().at(6)->trigger();  // "square"
  }
  QVERIFY(Points(form.Envelope()) == start);
  QCOMPARE(form.History().Count(), 0);
  form.ShapeMenu().hide();
}

// Tab past the last control reaches the strip; there the Menu key and Shift+F10 open the shapes, and the
// arrows and Enter choose one, as the mouse would. A click on the strip still only draws.
void TForm1ShapeMenuTest::theStripTakesTheFocusAndOpensTheMenuFromKeys() {
  TForm1 form;
  form.show();
  form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  const QImage unfocused = form.RhythmImage->grab().toImage(), picture = Strip(form);
  form.ModulationItems[2]->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.RhythmImage));
  QVERIFY(form.RhythmImage->grab().toImage() != unfocused);  // the focus shows
  QCOMPARE(Strip(form), picture);  // the picture itself holds no frame
  SeamlessCo flat(369, 0.5);
  QVERIFY(Points(form.Envelope()) == Points(flat));

  QTest::keyClick(form.RhythmImage, Qt::Key_Menu);
  QVERIFY(form.ShapeMenu().isVisible());
  QTest::keyClick(&form.ShapeMenu(), Qt::Key_Escape);
  QVERIFY(!form.ShapeMenu().isVisible());

  QTest::keyClick(form.RhythmImage, Qt::Key_F10, Qt::ShiftModifier);
  QVERIFY(form.ShapeMenu().isVisible());
  QTest::keyClick(&form.ShapeMenu(), Qt::Key_Down);  // from "flat" to "test"
  QTest::keyClick(&form.ShapeMenu(), Qt::Key_Return);
  QVERIFY(!form.ShapeMenu().isVisible());
  SeamlessCo pattern(369, 0.5);
  SetTestPattern(pattern);
  QVERIFY(Points(form.Envelope()) == Points(pattern));
  QCOMPARE(form.History().Count(), 1);

  form.TestButton->setFocus();
  QTest::mouseClick(form.RhythmImage, Qt::LeftButton, {}, QPoint(100, 40));
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.TestButton));
}
