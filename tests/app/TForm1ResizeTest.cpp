#include "tests/app/TForm1ResizeTest.h"

#include <cstdint>
#include <vector>

#include <QFile>
#include <QGroupBox>
#include <QtTest>

#include "app/TForm1.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtImage.h"
#include "platform/qt/QtProgressBar.h"
#include "rhythm/SeamlessCo.h"
#include "tests/app/ModalAnswers.h"
#include "tests/app/QtTestRegistry.h"

TAMBOREL_QT_TEST(TForm1ResizeTest)

namespace {

// A window shown with a sound of n samples loaded.
void ShowWithSound(TForm1& form, const QString& sPath) {
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.OpenFiles({sPath});
  QVERIFY(form.Signal());
}

}  // namespace

void TForm1ResizeTest::initTestCase() {
  QVERIFY(m_Files.IsValid());
  std::vector<std::int16_t> samples(5000);
  for (int i = 0; i < 5000; ++i) samples[i] = static_cast<std::int16_t>((i % 250) * 240 - 30000);
  WriteWav(Path("saw.wav").toStdString(), samples, 1);
}

// 161 more pixels wide, 43 higher: 21 of them to the waveform strip, 22 to the rhythm strip.
void TForm1ResizeTest::aLargerWindowGrowsBothStrips() {
  TForm1 form;
  ShowWithSound(form, Path("saw.wav"));
  TCanvas* pCanvas = form.Image1->Canvas();
  form.resize(700, 400);
  QCOMPARE(form.Image1->geometry(), QRect(0, 0, 700, 110));
  QCOMPARE(form.RhythmImage->geometry(), QRect(0, 125, 530, 167));
  QCOMPARE(form.TestButton->geometry(), QRect(537, 125, 50, 25));
  QCOMPARE(form.RhythmSaveButton->geometry(), QRect(537, 189, 50, 25));
  QCOMPARE(form.ModulationRadio->geometry(), QRect(594, 125, 97, 193));
  QCOMPARE(form.PeriodEdit->geometry(), QRect(8, 315, 57, 21));
  QCOMPARE(form.PlayBtn->geometry(), QRect(288, 347, 75, 25));
  QCOMPARE(form.ExitButton->geometry(), QRect(455, 347, 75, 25));
  QCOMPARE(form.ProgressBar1->geometry(), QRect(0, 384, 700, 16));

  // The same canvas, now of the strip's size, holding what the sound draws on a canvas of that size.
  QCOMPARE(form.Image1->Canvas(), pCanvas);
  QCOMPARE(form.Image1->Picture()->Width(), 700);
  QCOMPARE(form.Image1->Picture()->Height(), 110);
  QtCanvas fresh(700, 110);
  form.Signal()->Draw(&fresh);
  QCOMPARE(form.Image1->Picture()->Image(), fresh.Image());

  // The rhythm strip keeps its 369 points and picture, drawn over the larger strip; a click in the
  // middle of the strip sets the middle point.
  QCOMPARE(form.RhythmImage->Picture()->Width(), 369);
  QCOMPARE(form.RhythmImage->grab().size(), QSize(530, 167));
  QTest::mouseClick(form.RhythmImage, Qt::LeftButton, {}, QPoint(265, 40));
  QVERIFY(form.Envelope().Data()[184] != 0.5);
  QCOMPARE(form.Envelope().Data()[265], 0.5);

  // Never smaller than the designed size.
  form.resize(300, 200);
  QCOMPARE(form.size(), QSize(539, 357));
}

// Grown and back: the window is the one that never grew, pixel for pixel.
void TForm1ResizeTest::theDesignedSizeGivesTheDesignedPixelsAgain() {
  TForm1 plain;
  ShowWithSound(plain, Path("saw.wav"));
  TForm1 grown;
  ShowWithSound(grown, Path("saw.wav"));
  grown.resize(900, 600);
  QTest::qWait(20);
  grown.resize(539, 357);
  QCOMPARE(grown.Image1->Picture()->Image(), plain.Image1->Picture()->Image());
  QCOMPARE(grown.grab().toImage(), plain.grab().toImage());
}

// With no sound, the failed load's cross is drawn again at the new size; the blank start has no
// picture to draw.
void TForm1ResizeTest::thePlaceholderAndTheBlankStartFollowTheSize() {
  TForm1 blank;
  blank.show();
  QVERIFY(QTest::qWaitForWindowExposed(&blank));
  blank.resize(800, 500);
  QVERIFY(!blank.Image1->Picture());

  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QFile bad(Path("bad.wav"));
  QVERIFY(bad.open(QIODevice::WriteOnly));
  bad.write("no sound here");
  bad.close();
  QString sCaption, sText;
  {
    ModalAnswers answers{ModalAnswers::Box(&sCaption, &sText)};
    form.OpenFiles({Path("bad.wav")});
  }
  form.resize(800, 500);
  const QtCanvas* pPicture = form.Image1->Picture();
  QCOMPARE(pPicture->Width(), 800);
  QCOMPARE(pPicture->Pixel(0, 0), clBlack);
  QCOMPARE(pPicture->Pixel(799, 0), clBlack);
  QCOMPARE(pPicture->Pixel(400, 10), clGray);
}
