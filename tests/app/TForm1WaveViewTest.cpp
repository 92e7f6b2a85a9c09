#include "tests/app/TForm1WaveViewTest.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

#include "app/TForm1.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtImage.h"
#include "tests/app/ModalAnswers.h"
#include "tests/app/QtTestRegistry.h"

TAMBOREL_QT_TEST(TForm1WaveViewTest)

namespace {

constexpr int kSamples = 44100;

void Wheel(QWidget* pWidget, QPoint at, QPoint delta, Qt::KeyboardModifiers eModifiers = Qt::NoModifier) {
  QWheelEvent event(at, pWidget->mapToGlobal(at), QPoint(), delta, Qt::NoButton, eModifiers, Qt::NoScrollPhase, false);
  QApplication::sendEvent(pWidget, &event);
}

// What the strip must hold: the sound's designed drawing of the part in view, on a canvas of its size.
QImage Expected(TForm1& form) {
  QtCanvas canvas(form.Image1->width(), form.Image1->height());
  if (form.View().IsWhole())
    form.Signal()->Draw(&canvas);
  else
    form.Signal()->DrawRange(&canvas, canvas.ClipRect(), form.View().First(), form.View().Count());
  return canvas.Image().copy();
}

// The strip's point of column x, as the window measures it.
double At(int x) { return (x + 0.5) / 539; }

}  // namespace

void TForm1WaveViewTest::initTestCase() {
  QVERIFY(m_Files.IsValid());
  std::vector<std::int16_t> samples(kSamples);
  for (int i = 0; i < kSamples; ++i)
    samples[i] = static_cast<std::int16_t>(20000 * std::sin(i * 0.01) * std::sin(i * 0.0003) + (i % 97) * 50);
  WriteWav(Path("wave.wav").toStdString(), samples, 1);
  WriteWav(Path("short.wav").toStdString(), std::vector<std::int16_t>(1000, 3000), 1);
}

void TForm1WaveViewTest::init() { m_Device.Clear(); }

void TForm1WaveViewTest::theWheelZoomsAroundThePointerAndHomeShowsTheWhole() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.OpenFiles({Path("wave.wav")});
  const QImage whole = form.Image1->Picture()->Image().copy();
  QVERIFY(!form.WaveScrollBar->isVisible());

  const int iUnder = form.View().SampleAt(At(100));
  Wheel(form.Image1, QPoint(100, 40), QPoint(0, 240));  // two notches in
  QCOMPARE(form.View().Count(), static_cast<int>(std::lround(kSamples / 2.25)));
  QVERIFY(std::abs(form.View().SampleAt(At(100)) - iUnder) <= 1);
  QCOMPARE(form.Image1->Picture()->Image(), Expected(form));
  QVERIFY(form.WaveScrollBar->isVisible());
  QCOMPARE(form.WaveScrollBar->value(), form.View().First());
  QCOMPARE(form.WaveScrollBar->maximum(), kSamples - form.View().Count());

  // Far in, the samples are far apart: still the designed drawing of the part in view.
  for (int i = 0; i < 20; ++i) Wheel(form.Image1, QPoint(400, 40), QPoint(0, 120));
  QCOMPARE(form.View().Count(), TWaveView::kMinCount);
  QCOMPARE(form.Image1->Picture()->Image(), Expected(form));

  // Sideways (or with Shift) it moves; the scroll bar moves it too.
  const int iFirst = form.View().First();
  Wheel(form.Image1, QPoint(400, 40), QPoint(0, -120), Qt::ShiftModifier);
  QVERIFY(form.View().First() > iFirst);
  QCOMPARE(form.View().Count(), TWaveView::kMinCount);
  form.WaveScrollBar->setValue(30000);
  QCOMPARE(form.View().First(), 30000);
  QCOMPARE(form.Image1->Picture()->Image(), Expected(form));

  QTest::keyClick(&form, Qt::Key_Home);
  QVERIFY(form.View().IsWhole());
  QCOMPARE(form.Image1->Picture()->Image(), whole);
  QVERIFY(!form.WaveScrollBar->isVisible());
  Wheel(form.Image1, QPoint(100, 40), QPoint(0, -360));  // out beyond the whole: stays whole
  QVERIFY(form.View().IsWhole());
  QCOMPARE(form.Image1->Picture()->Image(), whole);
}

void TForm1WaveViewTest::theKeysZoomAroundTheMiddleAndLeaveTheEditsTheirHome() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QCursor::setPos(form.mapToGlobal(QPoint(200, 200)));  // away from the strip
  form.OpenFiles({Path("wave.wav")});
  QTest::keyClick(&form, Qt::Key_Plus, Qt::ControlModifier);
  QCOMPARE(form.View().Count(), kSamples / 2);
  QCOMPARE(form.View().First(), kSamples / 4);
  QTest::keyClick(&form, Qt::Key_Equal, Qt::ControlModifier);
  QCOMPARE(form.View().Count(), kSamples / 4);
  QTest::keyClick(&form, Qt::Key_Minus, Qt::ControlModifier);
  QCOMPARE(form.View().Count(), kSamples / 2);
  QCOMPARE(form.Image1->Picture()->Image(), Expected(form));

  // In an edit, Home moves the text cursor and leaves the view alone.
  form.PeriodEdit->setFocus();
  form.PeriodEdit->setText(QStringLiteral("0.25"));
  QTest::keyClick(form.PeriodEdit, Qt::Key_Home);
  QCOMPARE(form.PeriodEdit->cursorPosition(), 0);
  QCOMPARE(form.View().Count(), kSamples / 2);
}

void TForm1WaveViewTest::aDragMovesTheViewAndAClickSetsWherePlaybackStarts() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.OpenFiles({Path("wave.wav")});
  QCursor::setPos(form.mapToGlobal(QPoint(200, 200)));
  QTest::keyClick(&form, Qt::Key_Plus, Qt::ControlModifier);  // 22050 samples from 11025
  const int iFirst = form.View().First();

  // Dragged 100 columns to the left: 100 columns' worth of later samples come into view.
  QTest::mousePress(form.Image1, Qt::LeftButton, {}, QPoint(300, 40));
  QTest::mouseMove(form.Image1, QPoint(250, 40));
  QTest::mouseMove(form.Image1, QPoint(200, 40));
  QTest::mouseRelease(form.Image1, Qt::LeftButton, {}, QPoint(200, 40));
  QCOMPARE(form.View().First(), iFirst + static_cast<int>(std::lround(100 * 22050.0 / 539)));
  QCOMPARE(form.PlayStart(), 0);  // a drag is no click
  QCOMPARE(form.Image1->Picture()->Image(), Expected(form));

  QTest::mouseClick(form.Image1, Qt::LeftButton, {}, QPoint(50, 40));
  const int iStart = form.View().SampleAt(At(50));
  QCOMPARE(form.PlayStart(), iStart);
  QCOMPARE(form.Image1->MarkLineColumn(), 50);
  QCOMPARE(form.Image1->Picture()->Image(), Expected(form));  // the line is over the picture, not in it

  Click(form.PlayBtn);
  QCOMPARE(m_Device->Calls(), std::string("Open PrepareHeader Write"));
  QCOMPARE(m_Device->m_WrittenData, reinterpret_cast<const char*>(form.Signal()->GetData(iStart)));
  QCOMPARE(m_Device->m_uWrittenLength, 2u * static_cast<std::uint32_t>(kSamples - iStart));
  m_Device->m_uPlayedBytes = 2 * 1000;
  QTRY_COMPARE(form.Image1->PlayLineColumn(),
               static_cast<int>(std::floor(form.View().PointOf(iStart + 1000) * 539)));
  // Heard out of view: no line.
  m_Device->m_uPlayedBytes = 2 * 20000;
  QTRY_COMPARE(form.Image1->PlayLineColumn(), -1);
  Click(form.PlayBtn);

  // Home shows the whole and keeps the start.
  QTest::keyClick(&form, Qt::Key_Home);
  QCOMPARE(form.PlayStart(), iStart);
  QCOMPARE(form.Image1->MarkLineColumn(), static_cast<int>(std::floor(static_cast<double>(iStart) / kSamples * 539)));
}

void TForm1WaveViewTest::aNewSoundIsShownWholeAndAChangedOneKeepsTheView() {
  ModelDialog model;
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.OpenFiles({Path("wave.wav")});
  QCursor::setPos(form.mapToGlobal(QPoint(200, 200)));
  QTest::keyClick(&form, Qt::Key_Plus, Qt::ControlModifier);
  QTest::mouseClick(form.Image1, Qt::LeftButton, {}, QPoint(50, 40));

  // "Rhythm" keeps the sound's length: the same part stays in view.
  const int iFirst = form.View().First();
  form.PeriodEdit->setText(QStringLiteral("0.1"));
  form.SetModulationIndex(0);
  Click(form.RhythmButton);
  QCOMPARE(form.View().First(), iFirst);
  QCOMPARE(form.View().Count(), kSamples / 2);
  QCOMPARE(form.Image1->Picture()->Image(), Expected(form));

  // Another sound is shown whole and plays from its start; undo brings back the first one, whole.
  form.OpenFiles({Path("short.wav")});
  QVERIFY(form.View().IsWhole());
  QCOMPARE(form.View().Count(), 1000);
  QCOMPARE(form.PlayStart(), 0);
  QCOMPARE(form.Image1->MarkLineColumn(), -1);
  QVERIFY(!form.WaveScrollBar->isVisible());
  form.UndoClick();
  QCOMPARE(form.Signal()->GetLength(), kSamples);
  QVERIFY(form.View().IsWhole());
  QCOMPARE(form.Image1->Picture()->Image(), Expected(form));
}

// The view's edges: a sound shorter than the narrowest view stays whole, zooming at an end keeps that end,
// moving stops at the ends, and an empty sound shows nothing.
void TForm1WaveViewTest::theViewStaysInsideTheSound() {
  TWaveView view;
  view.Reset(5);
  view.ZoomAt(100, 0.3);
  QVERIFY(view.IsWhole());
  view.Reset(1000);
  view.ZoomAt(10, 1.0);
  QCOMPARE(view.First() + view.Count(), 1000);
  QCOMPARE(view.Count(), 100);
  view.ZoomAt(100, 0.0);
  QCOMPARE(view.Count(), TWaveView::kMinCount);
  QCOMPARE(view.First(), 900);
  view.ScrollBy(5000);
  QCOMPARE(view.First(), 1000 - TWaveView::kMinCount);
  view.ScrollBy(-5000);
  QCOMPARE(view.First(), 0);
  QCOMPARE(view.SampleAt(0.999), TWaveView::kMinCount - 1);
  QCOMPARE(view.PointOf(TWaveView::kMinCount), -1.0);
  view.Fit(1000);  // the same length keeps the view
  QCOMPARE(view.Count(), TWaveView::kMinCount);
  view.Fit(999);
  QVERIFY(view.IsWhole());
  view.Reset(0);
  QCOMPARE(view.SampleAt(0.5), 0);
  QCOMPARE(view.PointOf(0), -1.0);
  view.ZoomAt(2, 0.5);
  QCOMPARE(view.Count(), 0);
}
