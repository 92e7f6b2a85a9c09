#include "tests/app/TForm1CommandsTest.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "app/TForm1.h"
#include "platform/ParseFloatText.h"
#include "platform/qt/QtImage.h"
#include "platform/qt/QtProgressBar.h"
#include "rhythm/RhythmCommand.h"
#include "source/CreateCommand.h"
#include "tests/app/ModalAnswers.h"
#include "tests/app/QtTestRegistry.h"

TAMBOREL_QT_TEST(TForm1CommandsTest)

namespace {

QByteArray FileBytes(const QString& sPath) {
  QFile f(sPath);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Posts what a user's press of the button with the mouse, and one with the space bar, puts in the queue.
void PostPresses(QPushButton* pButton) {
  const QPointF at(10, 10);
  const QPointF global = pButton->mapToGlobal(at);
  QCoreApplication::postEvent(pButton, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                       Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(pButton, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                       Qt::NoButton, Qt::NoModifier));
  const QString sSpace = QStringLiteral(" ");
  QCoreApplication::postEvent(pButton, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, sSpace));
  QCoreApplication::postEvent(pButton, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, sSpace));
}

// Runs fAt at the first and at the last step of the progress bar, while a command works.
class AtProgress {
 public:
  AtProgress(QtProgressBar* pBar, std::function<void()> fFirst, std::function<void()> fLast = {}) {
    m_Connection = QObject::connect(pBar, &QProgressBar::valueChanged, [=](int iValue) {
      if (iValue == 1 && fFirst) fFirst();
      if (iValue > 0 && iValue == pBar->maximum() && fLast) fLast();
    });
  }
  ~AtProgress() { QObject::disconnect(m_Connection); }

 private:
  QMetaObject::Connection m_Connection;
};

}  // namespace

void TForm1CommandsTest::initTestCase() { QVERIFY(m_Files.IsValid()); }

void TForm1CommandsTest::init() { m_Device.Clear(); }

void TForm1CommandsTest::createAsksForTheSoundAndMakesIt() {
  TForm1 form;
  ModelSeen seen;
  {
    ModalAnswers answers{Model("3", "5", "6", &seen, false)};
    Click(form.NoiseButton);
    QCOMPARE(answers.Left(), 0);
  }
  QCOMPARE(seen.sDuration, QStringLiteral("10"));
  QCOMPARE(seen.sFreq, QStringLiteral("1000.0"));
  QCOMPARE(seen.sBand, QStringLiteral("400.0"));
  QVERIFY(seen.bDurationShown);
  QVERIFY(!form.Signal());  // cancelled: nothing made, nothing remembered
  QCOMPARE(form.dModelDuration, 10.0);
  QCOMPARE(form.dModelFreq, 1000.0);
  QCOMPARE(form.dModelBand, 400.0);

  {
    ModalAnswers answers{Model("0.1", "1000", "0", &seen)};
    Click(form.NoiseButton);
  }
  QCOMPARE(seen.sCaption, QStringLiteral("Sine"));
  QCOMPARE(form.dModelDuration, 0.100000001490116119384765625);
  QCOMPARE(form.dModelBand, 0.0);
  QVERIFY(form.Signal());
  QCOMPARE(form.Signal()->GetLength(), 4410);
  QCOMPARE(form.Signal()->GetSampleRate(), 44100);
  WaveSignal expected(nullptr);
  QCOMPARE(CreateCommand::Fill(expected, form.dModelDuration, 1000, 0, nullptr, GeneratorSeeding::ContinueSequence),
           GeneratorResult::Ok);
  QVERIFY(Samples(form.Signal()) == Samples(&expected));
  QCOMPARE(form.Image1->toolTip(), QStringLiteral("4410 counts\n0.10 sec"));
  QCOMPARE(form.ProgressBar1->Position(), 0);
  int iBlue = 0;
  for (int x = 0; x < 539; ++x) iBlue += form.Image1->Picture()->Pixel(x, 44) == clBlue;
  QVERIFY(iBlue > 100);  // the sine is drawn

  // 0.1 s comes back in whole seconds; white noise replaces the sine.
  {
    ModalAnswers answers{Model("0.2", "0", nullptr, &seen)};
    Click(form.NoiseButton);
  }
  QCOMPARE(seen.sDuration, QStringLiteral("0"));
  QCOMPARE(seen.sCaption, QStringLiteral("Noise"));
  QCOMPARE(form.Signal()->GetLength(), 8820);
  QVERIFY(Samples(form.Signal()) != Samples(&expected));
}

void TForm1CommandsTest::createRefusesWhatCannotBeMadeAndChangesNothing() {
  TForm1 form;
  {
    // Without a sound before, the strip stays without a picture.
    QString sCaption, sText;
    ModalAnswers answers{Model("1", "1e39", "0"), ModalAnswers::Box(&sCaption, &sText)};
    Click(form.NoiseButton);
    QCOMPARE(answers.Left(), 0);
    QVERIFY(!form.Signal());
    QVERIFY(!form.Image1->Picture());
  }
  CreateSine(form);
  WaveSignal* pOld = form.Signal();
  const std::vector<std::int16_t> old = Samples(pOld);
  const QImage picture = form.Image1->Picture()->Image().copy();
  Click(form.PlayBtn);
  m_Device->m_Calls.clear();

  struct Row {
    const char *pszDuration, *pszFreq, *pszBand;
    const char* pszMessage;
  } rows[] = {
      {"0", "1000", "400", CreateCommand::RefuseDuration(0)},
      {"0.00001", "1000", "400", CreateCommand::RefuseDuration(ParseFloatText("0.00001"))},
      {"1e9", "1000", "400", CreateCommand::RefuseDuration(1e9)},
      {"1e39", "1000", "400", CreateCommand::RefuseDuration(ParseFloatText("1e39"))},
      {"1", "1e39", "0", GeneratorMessage(GeneratorResult::SineStepNotFinite)},
  };
  for (const Row& r : rows) {
    QVERIFY(r.pszMessage && *r.pszMessage);
    QString sCaption, sText;
    {
      ModalAnswers answers{Model(r.pszDuration, r.pszFreq, r.pszBand), ModalAnswers::Box(&sCaption, &sText)};
      Click(form.NoiseButton);
      QCOMPARE(answers.Left(), 0);
    }
    QCOMPARE(sCaption, QStringLiteral("Error"));
    QCOMPARE(sText, QString::fromUtf8(r.pszMessage));
    QCOMPARE(form.Signal(), pOld);
    QVERIFY(Samples(form.Signal()) == old);
    QCOMPARE(form.Image1->Picture()->Image(), picture);
    QCOMPARE(form.PlayBtn->text(), QStringLiteral("Sto&p"));  // still playing
    QCOMPARE(m_Device->Calls(), std::string());
  }
}

void TForm1CommandsTest::createWhilePlayingStopsTheOldSoundFirst() {
  TForm1 form;
  CreateSine(form);
  Click(form.PlayBtn);
  m_Device->m_Calls.clear();
  {
    // A cancelled dialog leaves the sound playing.
    ModalAnswers answers{Model(nullptr, nullptr, nullptr, nullptr, false)};
    Click(form.NoiseButton);
  }
  QCOMPARE(m_Device->Calls(), std::string());
  QCOMPARE(form.PlayBtn->text(), QStringLiteral("Sto&p"));
  CreateSine(form, "0.2");
  QCOMPARE(m_Device->Calls(), std::string("BreakLoop Pause Reset UnprepareHeader Close"));
  QCOMPARE(m_Device->m_iOpen, 0);
  QCOMPARE(form.PlayBtn->text(), QStringLiteral("&Play"));
  QCOMPARE(form.Signal()->GetLength(), 8820);
}

// With both deviations 0 the pass draws nothing that matters, so the core, given the same sound and
// envelope, must give the same file bytes for every kind; the Frequency kinds use a sine modulator.
void TForm1CommandsTest::rhythmOfEveryKindSavesWhatTheCoreComputes() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  {
    ModalAnswers answers{Model("1", "1000", "400")};
    Click(form.NoiseButton);
  }
  QVERIFY(form.Signal());
  Click(form.TestButton);
  form.PeriodEdit->setText(QStringLiteral("0.25"));
  form.MaxDelayEdit->setText(QStringLiteral("10"));
  form.TimeDeviationEdit->setText(QStringLiteral("0"));
  form.MagnDeviationEdit->setText(QStringLiteral("0"));

  for (int iKind = 0; iKind < 6; ++iKind) {
    const std::vector<std::int16_t> before = Samples(form.Signal());
    SeamlessCo envelope(form.Envelope().GetCount(), 0.0);
    envelope.Copy(form.Envelope());  // the seam too, as the last pass left it
    QTest::mouseClick(form.ModulationItems[iKind], Qt::LeftButton, {}, QPoint(4, 8));
    QCOMPARE(form.ModulationIndex(), iKind);

    const bool bFrequencyKind = iKind >= 4;
    ModelSeen seen;
    {
      ModalAnswers answers{Model(nullptr, "50", "0", &seen)};
      Click(form.RhythmButton);
      QCOMPARE(answers.Left(), bFrequencyKind ? 0 : 1);  // the dialog only for the Frequency kinds
    }
    if (iKind == 4) {
      QCOMPARE(seen.sFreq, QStringLiteral("100.0"));
      QCOMPARE(seen.sBand, QStringLiteral("40.0"));
      QVERIFY(!seen.bDurationShown);
      QCOMPARE(seen.sCaption, QStringLiteral("Sine"));
    }
    if (iKind == 5) QCOMPARE(seen.sFreq, QStringLiteral("50.0"));
    QCOMPARE(form.ProgressBar1->Position(), 0);
    const QString sSaved = Path(qPrintable(QStringLiteral("kind%1.wav").arg(iKind)));
    {
      ModalAnswers answers{ModalAnswers::File(sSaved)};
      Click(form.SaveButton);
    }

    WaveSignal expected(nullptr);
    expected.SetLength(static_cast<int>(before.size()));
    std::memcpy(expected.GetData(0), before.data(), before.size() * sizeof(std::int16_t));
    RhythmCommandInput input;
    input.fPeriod = 0.25f;
    input.fMaxDelayMs = 10;
    input.fTimeDevPct = 0;
    input.fMagnDevPct = 0;
    input.iKind = iKind;
    double dFreq = 50, dBand = 0;
    QCOMPARE(RhythmCommand::Run(&expected, input, envelope, dFreq, dBand, [](double&, double&) { return true; },
                                nullptr, GeneratorSeeding::ContinueSequence),
             RhythmOutcome::Done);
    const QString sExpected = Path(qPrintable(QStringLiteral("core%1.wav").arg(iKind)));
    QVERIFY(expected.Save(sExpected.toLocal8Bit().constData()));
    const QByteArray saved = FileBytes(sSaved);
    QCOMPARE(saved.size(), 44 + 2 * 44100);
    QVERIFY2(saved == FileBytes(sExpected), qPrintable(QStringLiteral("kind %1").arg(iKind)));
    QVERIFY(Samples(form.Signal()) != before);  // the pass did change the sound
  }
  QCOMPARE(form.dModulatorFreq, 50.0);
  QCOMPARE(form.dModulatorBand, 0.0);
  QCOMPARE(form.dModelFreq, 1000.0);  // "&Create" keeps its own values
}

void TForm1CommandsTest::rhythmRefusalsChangeNothing() {
  const QString sTitle = QStringLiteral("Tamborel");
  QCOMPARE(QCoreApplication::applicationName(), sTitle);
  struct Row {
    bool bSound;
    const char* pszPeriod;
    int iKind;
    QString sCaption, sText;  // empty: no box, the Model dialog is cancelled
  } rows[] = {
      {false, "abc", 2, sTitle, "Source signal should be generated or loaded first."},
      {true, "abc", 2, sTitle, "Wrong period value."},
      {true, "-1", 0, sTitle, "Wrong period value."},
      {true, "1e-9", 2, sTitle, "Wrong period value."},  // shorter than a sample
      {true, "1e-9", 4, sTitle, "Wrong period value."},
      {true, "1e5", 4, "Error", "The period is too long for a modulator: at most 3043 seconds."},
      {true, "1", 5, {}, {}},
  };
  for (const Row& r : rows) {
    TForm1 form;
    if (r.bSound) CreateSine(form);
    const std::vector<std::int16_t> before = r.bSound ? Samples(form.Signal()) : std::vector<std::int16_t>();
    const std::vector<double> envelope = Points(form.Envelope());
    form.PeriodEdit->setText(QString::fromUtf8(r.pszPeriod));
    form.SetModulationIndex(r.iKind);
    QString sCaption, sText;
    {
      ModalAnswers answers{r.sText.isEmpty() ? Model(nullptr, "77", "0", nullptr, false)
                                             : ModalAnswers::Box(&sCaption, &sText)};
      Click(form.RhythmButton);
      QCOMPARE(answers.Left(), 0);
    }
    QCOMPARE(sCaption, r.sCaption);
    QCOMPARE(sText, r.sText);
    QCOMPARE(form.Signal() != nullptr, r.bSound);
    if (r.bSound) QVERIFY(Samples(form.Signal()) == before);
    QVERIFY(Points(form.Envelope()) == envelope);
    QCOMPARE(form.dModulatorFreq, 100.0);
    QCOMPARE(form.dModulatorBand, 40.0);
  }
}

void TForm1CommandsTest::envelopeIsDrawnWithTheMouse() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QtImage* pStrip = form.RhythmImage;
  SeamlessCo& e = form.Envelope();
  const std::vector<double> flat = Points(e);
  const QImage start = pStrip->Picture()->Image().copy();

  QTest::mouseMove(pStrip, QPoint(50, 10));  // no button: nothing
  QVERIFY(Points(e) == flat);

  QTest::mousePress(pStrip, Qt::LeftButton, {}, QPoint(10, 0));
  QCOMPARE(e[10], 1.0);
  QTest::mouseMove(pStrip, QPoint(14, 36));  // four columns skipped at once
  for (int i = 10; i < 14; ++i) QCOMPARE(e[i], 0.75);
  QCOMPARE(e[14], 0.5);
  QTest::mouseRelease(pStrip, Qt::LeftButton, {}, QPoint(14, 36));
  QCOMPARE(e[14], 0.75);
  QTest::mouseMove(pStrip, QPoint(30, 0));  // the drag has ended
  QCOMPARE(e[29], 0.5);
  QCOMPARE(e[30], 0.5);
  QVERIFY(pStrip->Picture()->Image() != start);  // drawn at once

  // Any button; beyond the right edge the last column takes the height, never the seam.
  const double dSeam = e[369];
  QTest::mousePress(pStrip, Qt::RightButton, {}, QPoint(366, 144));
  QTest::mouseMove(pStrip, QPoint(400, 144));
  QTest::mouseRelease(pStrip, Qt::RightButton, {}, QPoint(400, 144));
  for (int i = 366; i < 369; ++i) QCOMPARE(e[i], 0.0);
  QCOMPARE(e[369], dSeam);
  QCOMPARE(e[365], 0.5);
}

void TForm1CommandsTest::envelopeFilesThroughTheDialogs() {
  TForm1 form;
  Click(form.TestButton);
  SeamlessCo& e = form.Envelope();
  QCOMPARE(e[0], 1.0);
  QCOMPARE(e[92], 0.1);
  QCOMPARE(e[184], 0.7);
  QCOMPARE(e[276], 0.2);
  const std::vector<double> pattern = Points(e);

  QString sTitle;
  QStringList filters;
  {
    ModalAnswers answers{ModalAnswers::File(Path("pattern"), &sTitle, &filters)};  // a new file
    Click(form.RhythmSaveButton);
    QCOMPARE(answers.Left(), 0);
  }
  QCOMPARE(sTitle, QStringLiteral("Save As"));
  QCOMPARE(filters, QStringList{"Envelop files (*.env)"});
  const QByteArray saved = FileBytes(Path("pattern.env"));
  QCOMPARE(saved.size(), 32 + 8 * 370);
  QCOMPARE(saved.left(4), QByteArray("BLOW"));
  QVERIFY(std::memcmp(saved.constData() + 32, pattern.data(), 8 * 370) == 0);

  // Drawn over, then loaded back: normalised to 0..1, the seam 0.
  QTest::mouseClick(form.RhythmImage, Qt::LeftButton, {}, QPoint(200, 100));
  {
    ModalAnswers answers{ModalAnswers::File(Path("pattern.env"), &sTitle)};
    Click(form.RhythmLoadButton);
  }
  QCOMPARE(sTitle, QStringLiteral("Open"));
  const double dMin = 0.1, dMax = 1.0;
  for (int i = 0; i < 369; ++i) QCOMPARE(e[i], (pattern[i] + -dMin) * (1 / (dMax - dMin)));
  QCOMPARE(e[369], 0.0);

  // A foreign file is ignored without a word.
  QFile foreign(Path("foreign.env"));
  QVERIFY(foreign.open(QIODevice::WriteOnly));
  foreign.write("BLOB and nothing else of an envelope");
  foreign.close();
  const std::vector<double> loaded = Points(e);
  QString sCaption, sText;
  {
    ModalAnswers answers{ModalAnswers::File(Path("foreign.env")), ModalAnswers::Box(&sCaption, &sText)};
    Click(form.RhythmLoadButton);
    QCOMPARE(answers.Left(), 1);
  }
  QVERIFY(Points(e) == loaded);

  // A save that cannot be made (the name leads into a folder that is not there) is reported.
  const QString sNowhere = Path("dangling.env");
  QVERIFY(QFile::link(Path("no-such-folder/x.env"), sNowhere));
  {
    ModalAnswers answers{ModalAnswers::File(sNowhere), ModalAnswers::Box(&sCaption, &sText)};
    Click(form.RhythmSaveButton);
    QCOMPARE(answers.Left(), 0);
  }
  QCOMPARE(sCaption, QStringLiteral("Error"));
  QCOMPARE(sText, QStringLiteral("Can not create ") + sNowhere);
}

// Presses of "&Rhythm" (mouse and keys) that reach the window while "&Create" or "&Rhythm" works are
// dropped: after both commands the sound is the sine with one pass over it. Meanwhile the cursor is
// busy, and timers still run.
void TForm1CommandsTest::inputDuringACommandIsDroppedNotReplayed() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.PeriodEdit->setText(QStringLiteral("0.25"));
  form.TimeDeviationEdit->setText(QStringLiteral("0"));
  form.MagnDeviationEdit->setText(QStringLiteral("0"));
  Click(form.TestButton);  // a pass over its own result changes it again
  int iTicks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++iTicks; });
  timer.start(0);
  Qt::CursorShape eCursor = Qt::ArrowCursor;
  auto noteCursor = [&] {
    eCursor = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
  };
  int iTicksAtEnd = 0;
  {
    AtProgress during(form.ProgressBar1, [&] { noteCursor(), PostPresses(form.RhythmButton); });
    ModalAnswers answers{Model("2", "1000", "0")};
    Click(form.NoiseButton);
  }
  QCOMPARE(eCursor, Qt::WaitCursor);
  QTest::qWait(50);
  QVERIFY(!QApplication::overrideCursor());
  WaveSignal sine(nullptr);
  QCOMPARE(CreateCommand::Fill(sine, form.dModelDuration, 1000, 0, nullptr, GeneratorSeeding::ContinueSequence),
           GeneratorResult::Ok);
  QVERIFY(Samples(form.Signal()) == Samples(&sine));  // no Rhythm ran after the Create

  SeamlessCo envelope(form.Envelope().GetCount(), 0.0);
  envelope.Copy(form.Envelope());
  eCursor = Qt::ArrowCursor;
  {
    const int iTicksBefore = iTicks;
    AtProgress during(
        form.ProgressBar1, [&] { noteCursor(), PostPresses(form.RhythmButton), PostPresses(form.RhythmButton); },
        [&] { iTicksAtEnd = iTicks - iTicksBefore; });
    Click(form.RhythmButton);
  }
  QCOMPARE(eCursor, Qt::WaitCursor);
  QVERIFY(iTicksAtEnd > 0);  // the timer ran while the pass worked
  QTest::qWait(50);
  RhythmCommandInput input;
  input.fPeriod = 0.25f;
  input.fTimeDevPct = 0;
  input.fMagnDevPct = 0;
  double dFreq = 0, dBand = 0;
  QCOMPARE(RhythmCommand::Run(&sine, input, envelope, dFreq, dBand, {}, nullptr, GeneratorSeeding::ContinueSequence),
           RhythmOutcome::Done);
  QVERIFY(Samples(form.Signal()) == Samples(&sine));  // one pass, not three

  // Once the command is over, presses work as ever: the first one runs the command, and the space bar
  // pressed while that runs is dropped in turn.
  int iClicks = 0;
  QObject::connect(form.RhythmButton, &QPushButton::clicked, [&] { ++iClicks; });
  PostPresses(form.RhythmButton);
  QTest::qWait(50);
  QCOMPARE(iClicks, 1);
  QVERIFY(Samples(form.Signal()) != Samples(&sine));
}

// Without a compositor, the picture of a dialog stays where it was until the window under it paints:
// that must happen once the dialog has gone and before the work begins.
void TForm1CommandsTest::windowIsRepaintedOnceTheModelDialogIsGone() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QTest::qWait(20);
  QStringList log;
  struct Watch : QObject {
    QStringList* pLog;
    QWidget* pForm;
    bool bShown = false;
    bool eventFilter(QObject* pObject, QEvent* pEvent) override {
      if (pEvent->type() == QEvent::Show && pObject == ModelForm) bShown = true;
      if (pEvent->type() == QEvent::Paint && pObject == pForm && bShown && !ModelForm->isVisible() &&
          QRegion(pForm->rect()).subtracted(static_cast<QPaintEvent*>(pEvent)->region()).isEmpty())
        *pLog << "window painted";
      return false;
    }
  } watch;
  watch.pLog = &log;
  watch.pForm = &form;
  form.installEventFilter(&watch);
  ModelForm->installEventFilter(&watch);
  {
    AtProgress first(form.ProgressBar1, [&] { log << "work"; });
    ModalAnswers answers{Model("1", "1000", "400")};
    Click(form.NoiseButton);
  }
  ModelForm->removeEventFilter(&watch);
  form.removeEventFilter(&watch);
  QVERIFY(watch.bShown);
  QVERIFY2(log.indexOf("window painted") >= 0 && log.indexOf("window painted") < log.indexOf("work"),
           qPrintable(log.join(", ")));
}

// Every kind on a sound long enough for many worker slices, once on one thread and once on eight.
void TForm1CommandsTest::rhythmGivesTheSameSamplesOnOneAndManyThreads() {
  QVERIFY(TForm1().RhythmThreads() >= 1);
  std::vector<std::int16_t> results[2][6];
  const int aiThreads[2] = {1, 8};
  for (int t = 0; t < 2; ++t) {
    TForm1 form;
    form.SetRhythmThreads(aiThreads[t]);
    CreateSine(form, "3");
    Click(form.TestButton);
    form.PeriodEdit->setText(QStringLiteral("0.3"));
    form.TimeDeviationEdit->setText(QStringLiteral("0"));
    form.MagnDeviationEdit->setText(QStringLiteral("0"));
    for (int iKind = 0; iKind < 6; ++iKind) {
      form.SetModulationIndex(iKind);
      {
        ModalAnswers answers{Model(nullptr, "30", "0")};
        Click(form.RhythmButton);
      }
      results[t][iKind] = Samples(form.Signal());
    }
  }
  for (int iKind = 0; iKind < 6; ++iKind)
    QVERIFY2(results[0][iKind] == results[1][iKind], qPrintable(QString::number(iKind)));
}
