#include "tests/app/TForm1FilesTest.h"

#include <cstdint>
#include <vector>

#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

#include "app/TChannelForm.h"
#include "app/TForm1.h"
#include "platform/qt/QtImage.h"
#include "rhythm/SeamlessCo.h"
#include "rhythm/TestPattern.h"
#include "tests/app/ModalAnswers.h"
#include "tests/app/QtTestRegistry.h"

TAMBOREL_QT_TEST(TForm1FilesTest)

namespace {

ModalAnswers::TAnswer Channel(bool bRight) {
  return [=](QWidget* w) {
    if (auto* pDialog = qobject_cast<TChannelForm*>(w))
      QTest::mouseClick(bRight ? pDialog->RightButton : pDialog->LeftButton, Qt::LeftButton);
  };
}

// What "&Load" and "Lo&ad" make of the same files, through their dialogs.
struct ByHand {
  std::vector<std::int16_t> samples;
  QImage wave;
  QString sHint;
  std::vector<double> points;
};

ByHand LoadByHand(const QString& sSound, const QString& sEnvelope) {
  TForm1 form;
  {
    ModalAnswers answers{ModalAnswers::File(sSound), Channel(true)};
    QTest::mouseClick(form.LoadButton, Qt::LeftButton);
  }
  {
    ModalAnswers answers{ModalAnswers::File(sEnvelope)};
    QTest::mouseClick(form.RhythmLoadButton, Qt::LeftButton);
  }
  return {Samples(form.Signal()), form.Image1->Picture()->Image().copy(), form.Image1->toolTip(), Points(form.Envelope())};
}

}  // namespace

void TForm1FilesTest::initTestCase() {
  QVERIFY(m_Files.IsValid());
  std::vector<std::int16_t> frames;
  for (int i = 0; i < 3000; ++i) {
    frames.push_back(static_cast<std::int16_t>(i * 7));
    frames.push_back(static_cast<std::int16_t>(-3 * i));
  }
  WriteWav(Path("stereo.wav").toStdString(), frames, 2);
  SeamlessCo e(369, 0.0);
  SetTestPattern(e);
  QVERIFY(e.Save(Path("pattern.ENV").toLocal8Bit().constData()));
  QFile text(Path("notes.txt"));
  QVERIFY(text.open(QIODevice::WriteOnly));
  text.write("not a sound");
}

// A .wav asks for its channel as "&Load" does, a .env (any case) is read as "Lo&ad" reads it, and a
// name of neither kind gets the sound reader's message and changes nothing. Each file is a step.
void TForm1FilesTest::filesOpenAsTheirLoadButtonsOpenThem() {
  const ByHand byHand = LoadByHand(Path("stereo.wav"), Path("pattern.ENV"));
  TForm1 form;
  QString sCaption, sText;
  {
    ModalAnswers answers{Channel(true), ModalAnswers::Box(&sCaption, &sText)};
    form.OpenFiles({Path("stereo.wav"), Path("pattern.ENV"), Path("notes.txt")});
    QCOMPARE(answers.Left(), 0);
  }
  QCOMPARE(sCaption, QStringLiteral("Error"));
  QVERIFY2(sText.startsWith(QStringLiteral("Can not load ")) || sText == QStringLiteral("Strange kind of data!"),
           qPrintable(sText));
  QVERIFY(Samples(form.Signal()) == byHand.samples);
  QCOMPARE(*form.Signal()->GetData(100), std::int16_t(-300));  // the right channel
  QCOMPARE(form.Image1->Picture()->Image(), byHand.wave);
  QCOMPARE(form.Image1->toolTip(), byHand.sHint);
  QVERIFY(Points(form.Envelope()) == byHand.points);
  QCOMPARE(form.History().Count(), 2);
}

void TForm1FilesTest::droppedFilesOpenTheSameWay() {
  const ByHand byHand = LoadByHand(Path("stereo.wav"), Path("pattern.ENV"));
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(Path("stereo.wav")), QUrl::fromLocalFile(Path("pattern.ENV"))});
  const QPoint at(200, 200);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&form, &enter);
  QVERIFY(enter.isAccepted());
  QMimeData words;
  words.setText(QStringLiteral("just text"));
  QDragEnterEvent refused(at, Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
  refused.ignore();
  QCoreApplication::sendEvent(&form, &refused);
  QVERIFY(!refused.isAccepted());

  ModalAnswers answers{Channel(true)};
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&form, &drop);
  QVERIFY(drop.isAccepted());
  QVERIFY(!form.Signal());  // read after the drop, not inside it
  QTRY_VERIFY(form.Signal() && Points(form.Envelope()) == byHand.points);
  QCOMPARE(answers.Left(), 0);
  QVERIFY(Samples(form.Signal()) == byHand.samples);
  QCOMPARE(form.Image1->toolTip(), byHand.sHint);
}
