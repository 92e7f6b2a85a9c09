#include "tests/app/TForm1FilesTest.h"

#include <cstdint>
#include <vector>

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

#include "app/TChannelForm.h"
#include "app/TForm1.h"
#include "app/WindowCommandLine.h"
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

// Types into a file dialog's name field as a user does, letting the name completer come up, and ends with
// Enter.
ModalAnswers::TAnswer TypeName(const QString& sPrefix, const QString& sRest, bool* pCompleterShown = nullptr,
                               QString* pTextBefore = nullptr) {
  return [=](QWidget* w) {
    auto* pName = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!pName) return w->close(), void();
    if (pTextBefore) *pTextBefore = pName->text();
    pName->setFocus();
    QTest::keyClicks(pName, sPrefix);
    const bool bShown =
        QTest::qWaitFor([&] { return pName->completer() && pName->completer()->popup()->isVisible(); }, 3000);
    if (pCompleterShown) *pCompleterShown = bShown;
    QWidget* pTarget = bShown ? static_cast<QWidget*>(pName->completer()->popup()) : pName;
    QTest::keyClicks(pTarget, sRest);
    QTest::keyClick(pTarget, Qt::Key_Return);
    if (bShown && w->isVisible()) QTest::keyClick(pName, Qt::Key_Return);  // the completer took the first
  };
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
  SeamlessCo ramp(369, 0.0);
  for (int i = 0; i < ramp.GetSize(); ++i) ramp.Data()[i] = i / 369.0;
  QVERIFY(ramp.Save(Path("ramp.env").toLocal8Bit().constData()));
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

void TForm1FilesTest::theCommandLineNamesTheFilesToOpen() {
  struct Row {
    std::vector<const char*> args;
    WindowCommandLine::TAction eAction;
    std::vector<std::string> files;
  } rows[] = {
      {{"tamborel"}, WindowCommandLine::waRun, {}},
      {{"tamborel", "a.wav", "b.env"}, WindowCommandLine::waRun, {"a.wav", "b.env"}},
      {{"tamborel", "-platform", "offscreen", "a.wav", "-reverse"}, WindowCommandLine::waRun, {"a.wav"}},
      {{"tamborel", "--", "-odd.wav", "--help"}, WindowCommandLine::waRun, {"-odd.wav", "--help"}},
      {{"tamborel", "-"}, WindowCommandLine::waRun, {"-"}},
      {{"tamborel", "a.wav", "--help"}, WindowCommandLine::waHelp, {"a.wav"}},
      {{"tamborel", "--version"}, WindowCommandLine::waVersion, {}},
      {{"tamborel", "--load", "a.wav"}, WindowCommandLine::waUsageError, {}},
  };
  for (const Row& r : rows) {
    const WindowCommandLine line = ReadWindowCommandLine(static_cast<int>(r.args.size()), r.args.data());
    QCOMPARE(line.eAction, r.eAction);
    if (r.eAction != WindowCommandLine::waUsageError) QVERIFY(line.files == r.files);
  }
  const char* apszBad[] = {"tamborel", "--load"};
  QCOMPARE(ReadWindowCommandLine(2, apszBad).sError, std::string("unknown option --load"));
}

// A name typed with the completer up and Enter: the dialog goes, and so does its completer, so the next
// click and the next key reach the window.
void TForm1FilesTest::aDialogClosedOnEnterLetsTheNextInputThrough() {
  TForm1 form;
  form.show();
  form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  SeamlessCo ramp(369, 0.0);
  QVERIFY(ramp.Import(Path("ramp.env").toLocal8Bit().constData()));
  bool bCompleterShown = false;
  {
    ModalAnswers answers{TypeName(Path("ra"), QStringLiteral("mp.env"), &bCompleterShown)};
    QTest::mouseClick(form.RhythmLoadButton, Qt::LeftButton);
    QCOMPARE(answers.Left(), 0);
  }
  QVERIFY(bCompleterShown);  // else this test shows nothing
  QVERIFY(Points(form.Envelope()) == Points(ramp));
  QTest::qWait(50);
  QVERIFY(!QApplication::activePopupWidget());
  QTest::mouseClick(form.TestButton, Qt::LeftButton);
  SeamlessCo pattern(369, 0.0);
  SetTestPattern(pattern);
  QVERIFY(Points(form.Envelope()) == Points(pattern));
  form.activateWindow();  // the offscreen platform gives no focus back after a modal dialog
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
  QVERIFY(Points(form.Envelope()) == Points(ramp));
}

// The name the dialog kept is selected when it comes again: what is typed replaces it.
void TForm1FilesTest::aReusedDialogSelectsTheNameItKept() {
  TForm1 form;
  form.show();
  form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  {
    ModalAnswers answers{TypeName(Path("patt"), QStringLiteral("ern.ENV"))};
    QTest::mouseClick(form.RhythmLoadButton, Qt::LeftButton);
  }
  QString sBefore;
  QString sCaption, sText;
  {
    // Were the kept name not replaced, the dialog would say "File not found" and stay: then cancel it.
    ModalAnswers answers{TypeName(Path("ra"), QStringLiteral("mp.env"), nullptr, &sBefore),
                         ModalAnswers::Box(&sCaption, &sText), ModalAnswers::Cancel()};
    QTest::mouseClick(form.RhythmLoadButton, Qt::LeftButton);
    QVERIFY2(answers.Left() == 2, qPrintable(sText));  // no message: the file was found
  }
  QVERIFY2(!sBefore.isEmpty(), "the dialog kept no name");
  SeamlessCo ramp(369, 0.0);
  QVERIFY(ramp.Import(Path("ramp.env").toLocal8Bit().constData()));
  QVERIFY(Points(form.Envelope()) == Points(ramp));
}
