#include "tests/app/TForm1HistoryTest.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "app/TForm1.h"
#include "platform/qt/QtImage.h"
#include "rhythm/SeamlessCo.h"
#include "rhythm/TestPattern.h"
#include "tests/app/ModalAnswers.h"
#include "tests/app/QtTestRegistry.h"

TAMBOREL_QT_TEST(TForm1HistoryTest)

namespace {

// Everything a step may change, as the user sees it.
struct Seen {
  bool bSound = false;
  std::vector<std::int16_t> samples;
  int iRate = 0;
  std::vector<double> points;
  QImage wave, envelope;
  QString sHint;

  bool operator==(const Seen&) const = default;
};

Seen Look(TForm1& form) {
  Seen s;
  if (WaveSignal* p = form.Signal()) {
    s.bSound = true;
    s.samples.assign(p->GetData(0), p->GetData(0) + p->GetLength());
    s.iRate = p->GetSampleRate();
  }
  s.points.assign(form.Envelope().Data(), form.Envelope().Data() + form.Envelope().GetSize());
  if (form.Image1->Picture()) s.wave = form.Image1->Picture()->Image().copy();
  s.envelope = form.RhythmImage->Picture()->Image().copy();
  s.sHint = form.Image1->toolTip();
  return s;
}

void Stroke(QtImage* pStrip, int x0, int x1, int y) {
  QTest::mousePress(pStrip, Qt::LeftButton, {}, QPoint(x0, y));
  for (int x = x0; x <= x1; x += 7) QTest::mouseMove(pStrip, QPoint(x, y + (x - x0) / 3));
  QTest::mouseRelease(pStrip, Qt::LeftButton, {}, QPoint(x1, y));
}

}  // namespace

void TForm1HistoryTest::initTestCase() {
  QVERIFY(m_Files.IsValid());
  std::vector<std::int16_t> samples(3000);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>((i * 37) % 20000 - 10000);
  WriteWav(Path("slow.wav").toStdString(), samples, 1, 22050);
  SeamlessCo e(369, 0.0);
  SetTestPattern(e);
  for (int i = 100; i < 150; ++i) e[i] = 0.9;
  QVERIFY(e.Save(Path("shape.env").toLocal8Bit().constData()));
}

// Create, Load (another rate), Rhythm (which also sets the seam), Test, a stroke and an envelope file:
// Ctrl+Z walks back through all of them to the window as it started, Ctrl+Shift+Z and Ctrl+Y forward
// again, every state equal to the one the step left.
void TForm1HistoryTest::everyKindOfStepIsUndoneAndRedoneExactly() {
  TForm1 form;
  form.show();
  form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  form.PeriodEdit->setText(QStringLiteral("0.05"));

  std::vector<Seen> states{Look(form)};
  CreateSine(form, "0.1", "1000");
  states.push_back(Look(form));
  form.LoadSound(Path("slow.wav"));
  states.push_back(Look(form));
  Click(form.RhythmButton);
  states.push_back(Look(form));
  Click(form.TestButton);
  states.push_back(Look(form));
  Stroke(form.RhythmImage, 20, 300, 30);
  states.push_back(Look(form));
  form.ImportEnvelope(Path("shape.env"));
  states.push_back(Look(form));
  QCOMPARE(form.History().Count(), 6);
  QCOMPARE(states[2].iRate, 22050);
  QVERIFY(states[3].samples != states[2].samples);
  QVERIFY(states[3].points != states[2].points);  // the seam
  for (std::size_t i = 1; i < states.size(); ++i) QVERIFY(!(states[i] == states[i - 1]));

  form.activateWindow();  // the dialogs took the focus away
  QVERIFY(QTest::qWaitForWindowActive(&form));
  form.TestButton->setFocus();  // Ctrl+Z in a field undoes its typing, not the window's steps
  for (int i = static_cast<int>(states.size()) - 2; i >= 0; --i) {
    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY2(Look(form) == states[i], qPrintable(QString::number(i)));
  }
  // Back at the start there is no sound; its strip is blank as it started, not the failed load's cross.
  const Seen start = Look(form);
  QVERIFY(!start.bSound);
  QVERIFY(start.wave.isNull());
  QVERIFY(!form.Image1->ShowHint());
  QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);  // nothing more to undo
  QVERIFY(Look(form) == start);

  for (std::size_t i = 1; i < states.size(); ++i) {
    if (i % 2)
      QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    else
      QTest::keyClick(&form, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY2(Look(form) == states[i], qPrintable(QString::number(i)));
  }

  // A change after an undo drops what could have been redone.
  form.UndoClick();
  form.UndoClick();
  QVERIFY(form.History().CanRedo());
  Stroke(form.RhythmImage, 5, 60, 100);
  QVERIFY(!form.History().CanRedo());
  const Seen afterStroke = Look(form);
  form.RedoClick();
  QVERIFY(Look(form) == afterStroke);
  form.UndoClick();
  QVERIFY(Look(form) == states[4]);
}

void TForm1HistoryTest::aStrokeIsOneStepAndRefusedStepsAddNone() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QCOMPARE(form.History().Count(), 0);
  {
    QString sCaption, sText;  // without a sound
    ModalAnswers answers{ModalAnswers::Box(&sCaption, &sText)};
    Click(form.RhythmButton);
  }
  CreateSine(form, "0.1", "1000");
  QCOMPARE(form.History().Count(), 1);

  // A stroke across the strip, undone by one step, also while undo is pressed in the middle of it.
  const Seen before = Look(form);
  QTest::mousePress(form.RhythmImage, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseMove(form.RhythmImage, QPoint(200, 80));
  form.UndoClick();  // ignored while the button is held
  QTest::mouseMove(form.RhythmImage, QPoint(360, 140));
  QTest::mouseRelease(form.RhythmImage, Qt::LeftButton, {}, QPoint(360, 140));
  QCOMPARE(form.History().Count(), 2);
  form.UndoClick();
  QVERIFY(Look(form) == before);
  form.RedoClick();

  // What is refused, cancelled or fails adds nothing.
  const int iSteps = form.History().Count();
  const Seen now = Look(form);
  QFile foreign(Path("foreign.wav"));
  QVERIFY(foreign.open(QIODevice::WriteOnly));
  foreign.write("RIFF and nothing else");
  foreign.close();
  QString sCaption, sText;
  {
    ModalAnswers answers{Model("0", nullptr, nullptr), ModalAnswers::Box(&sCaption, &sText)};
    Click(form.NoiseButton);  // a refused duration
  }
  {
    ModalAnswers answers{Model(nullptr, nullptr, nullptr, nullptr, false)};
    Click(form.NoiseButton);  // cancelled
  }
  {
    ModalAnswers answers{ModalAnswers::Box(&sCaption, &sText)};
    form.LoadSound(Path("foreign.wav"));
  }
  {
    ModalAnswers answers{ModalAnswers::Box(&sCaption, &sText)};
    form.LoadSound(Path("missing.wav"));
  }
  form.PeriodEdit->setText(QStringLiteral("abc"));
  {
    ModalAnswers answers{ModalAnswers::Box(&sCaption, &sText)};
    Click(form.RhythmButton);  // "Wrong period value."
  }
  QCOMPARE(sText, QStringLiteral("Wrong period value."));
  form.ImportEnvelope(Path("foreign.wav"));
  form.ImportEnvelope(Path("missing.env"));
  QTest::mouseClick(form.RhythmImage, Qt::LeftButton, {}, QPoint(200, 100));
  QTest::mouseClick(form.RhythmImage, Qt::LeftButton, {}, QPoint(200, 100));  // changes nothing more
  QCOMPARE(form.History().Count(), iSteps + 1);
  form.UndoClick();
  QVERIFY(Look(form) == now);
}

void TForm1HistoryTest::undoStopsAPlayingSoundOnlyWhenItChangesIt() {
  TForm1 form;
  CreateSine(form, "0.1", "1000");
  CreateSine(form, "0.1", "2000");
  Click(form.TestButton);
  Click(form.PlayBtn);
  QCOMPARE(form.PlayBtn->text(), QStringLiteral("Sto&p"));
  m_Device->m_Calls.clear();
  form.UndoClick();  // the envelope only: the sound plays on
  QCOMPARE(m_Device->Calls(), std::string());
  QCOMPARE(form.PlayBtn->text(), QStringLiteral("Sto&p"));
  form.UndoClick();  // back to the 1000 Hz sine: stopped before it goes
  QCOMPARE(m_Device->Calls(), std::string("BreakLoop Pause Reset UnprepareHeader Close"));
  QCOMPARE(m_Device->m_iOpen, 0);
  QCOMPARE(form.PlayBtn->text(), QStringLiteral("&Play"));
  m_Device->m_Notices.clear();
}

// Four sounds of 4410 samples: with room for the samples of three, the first step (from no sound to
// the first sine) goes, and undo stops at the first sine. A sound larger than the bound keeps nothing.
void TForm1HistoryTest::theMemoryBoundDropsTheOldestSteps() {
  TForm1 form;
  QCOMPARE(form.History().SampleLimit(), std::size_t(1) << 30);
  const std::size_t uSound = 4410 * sizeof(std::int16_t);
  form.History().SetSampleLimit(3 * uSound);
  std::vector<std::vector<std::int16_t>> sounds;
  for (const char* pszFreq : {"1000", "2000", "3000", "4000"}) {
    CreateSine(form, "0.1", pszFreq);
    sounds.emplace_back(form.Signal()->GetData(0), form.Signal()->GetData(0) + 4410);
    QVERIFY(form.History().SampleBytes() <= 3 * uSound);
  }
  QCOMPARE(form.History().Count(), 2);
  Click(form.TestButton);  // shares the last sound's snapshot: costs no samples
  QCOMPARE(form.History().Count(), 3);
  for (int i = 0; i < 5; ++i) form.UndoClick();
  QVERIFY(form.Signal());
  QVERIFY(std::vector<std::int16_t>(form.Signal()->GetData(0), form.Signal()->GetData(0) + 4410) == sounds[1]);

  form.History().SetSampleLimit(uSound - 1);
  CreateSine(form, "0.1", "5000");
  QCOMPARE(form.History().Count(), 0);
  QCOMPARE(form.History().SampleBytes(), std::size_t(0));
  Click(form.TestButton);  // nor can a step made over that sound be kept
  QCOMPARE(form.History().Count(), 0);
  form.UndoClick();
  QCOMPARE(form.Signal()->GetLength(), 4410);
}

namespace {

// Presses one button of the question before closing, noting that it was asked.
ModalAnswers::TAnswer Press(QMessageBox::StandardButton eButton, int* pAsked) {
  return [=](QWidget* w) {
    auto* pBox = qobject_cast<QMessageBox*>(w);
    if (!pBox) return w->close(), void();
    ++*pAsked;
    pBox->button(eButton)->click();
  };
}

}  // namespace

// A loaded or saved sound closes without a word; one made since (Create, Rhythm) asks: Cancel stays,
// Discard closes, Save writes the file first. Undo back to the loaded sound is no change.
void TForm1HistoryTest::closingAChangedSoundAsksFirst() {
  int nAsked = 0;
  {
    TForm1 form;
    form.show();
    form.LoadSound(Path("slow.wav"));
    form.PeriodEdit->setText(QStringLiteral("0.05"));
    Click(form.RhythmButton);
    QVERIFY(form.SoundChanged());
    {
      ModalAnswers answers{Press(QMessageBox::Cancel, &nAsked)};
      Click(form.ExitButton);
    }
    QCOMPARE(nAsked, 1);
    QVERIFY(form.isVisible());
    form.UndoClick();
    QVERIFY(!form.SoundChanged());
    Click(form.ExitButton);
    QCOMPARE(nAsked, 1);
    QVERIFY(!form.isVisible());
  }
  {
    TForm1 form;
    form.show();
    CreateSine(form, "0.1", "1000");
    {
      ModalAnswers answers{Press(QMessageBox::Discard, &nAsked)};
      Click(form.ExitButton);
    }
    QCOMPARE(nAsked, 2);
    QVERIFY(!form.isVisible());
  }
  {
    TForm1 form;
    form.show();
    CreateSine(form, "0.1", "1000");
    const QString sFile = Path("kept.wav");
    QVERIFY(!QFile::exists(sFile));
    {
      ModalAnswers answers{Press(QMessageBox::Cancel, &nAsked)};
      QVERIFY(!form.close());  // the close box asks too
    }
    QCOMPARE(nAsked, 3);
    {
      ModalAnswers answers{Press(QMessageBox::Save, &nAsked), ModalAnswers::File(sFile)};
      Click(form.ExitButton);
      QCOMPARE(answers.Left(), 0);
    }
    QCOMPARE(nAsked, 4);
    QVERIFY(QFile::exists(sFile));
    QVERIFY(!form.isVisible());
    QVERIFY(!form.SoundChanged());
  }
}
