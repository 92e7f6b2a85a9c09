/*
 * Drives a real TForm1 through its widgets and checks the result in widget texts, geometry, the
 * loaded signal, the waveform picture and the log of wave device calls. Clicks that open modal
 * dialogs do not return until the dialogs close, so the answers are queued in a ModalAnswers
 * object before the click and run from inside it. Sounds are WAV files written on the spot and
 * loaded through the open dialog. The device log is shared state: a test clears it just before the
 * step whose calls it wants to see alone.
 */
#include "tests/app/TForm1Test.h"

#include <stdexcept>

#include <QtTest>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/TChannelForm.h"
#include "app/TForm1.h"
#include "platform/qt/QtImage.h"
#include "platform/qt/QtProgressBar.h"
#include "tests/app/ModalAnswers.h"
#include "tests/app/QtTestRegistry.h"

TAMBOREL_QT_TEST(TForm1Test)

void TForm1Test::initTestCase() { QVERIFY(m_Files.IsValid()); }

// Qt Test runs this before each test function. The tests compare the whole call log, even with an
// empty string, so calls left by an earlier test would fail them.
void TForm1Test::init() { m_Device.Clear(); }

// Writes a mono sawtooth of n samples and returns its path. Name and content depend on n alone, so
// a second call with the same n rewrites the same bytes; the save test relies on that when it
// compares files.
QString TForm1Test::MonoFile(int n) {
  std::vector<std::int16_t> samples(n);
  // The ramp repeats after 200 samples and runs from -30000 to 199 * 300 - 30000 = 29700, so the
  // cast to 16 bits loses nothing.
  for (int i = 0; i < n; ++i) samples[i] = static_cast<std::int16_t>((i % 200) * 300 - 30000);
  // The pointer from qPrintable lives only until the end of this statement, so the call to Path
  // has to stay within it.
  const QString sPath = Path(qPrintable(QStringLiteral("mono%1.wav").arg(n)));
  WriteWav(sPath.toStdString(), samples, 1);
  return sPath;
}

// Pins the designed look of the window. It must be shown first, because the tab order walk below
// counts visible widgets only, and a child of a hidden window is not visible.
void TForm1Test::layoutCaptionsAndTabOrder() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QCOMPARE(form.windowTitle(), QStringLiteral("Tamborel 1.1"));
  QCOMPARE(form.size(), QSize(539, 357));
  QCOMPARE(form.font().family(), QStringLiteral("DejaVu Sans"));
  QCOMPARE(form.font().pixelSize(), 11);

  struct Row {
    QWidget* pWidget;
    QRect rect;
    // Button text, edit content or group box title, depending on the widget. It stays empty for
    // the strips and the progress bar, which have no text to compare.
    QString sCaption;
  } rows[] = {
      {form.Image1, {0, 0, 539, 89}, {}},
      {form.RhythmImage, {0, 104, 369, 145}, {}},
      {form.TestButton, {376, 104, 50, 25}, "Test"},
      {form.RhythmLoadButton, {376, 136, 50, 25}, "L&oad"},
      {form.RhythmSaveButton, {376, 168, 50, 25}, "Sa&ve"},
      {form.ModulationRadio, {433, 104, 97, 193}, "Modulation t&ype"},
      {form.PeriodEdit, {8, 272, 57, 21}, "1"},
      {form.MaxDelayEdit, {80, 272, 57, 21}, "100"},
      {form.TimeDeviationEdit, {184, 272, 57, 21}, "10"},
      {form.MagnDeviationEdit, {288, 272, 57, 21}, "10"},
      {form.NoiseButton, {8, 304, 75, 25}, "&Create"},
      {form.LoadButton, {88, 304, 75, 25}, "&Load"},
      {form.RhythmButton, {184, 304, 75, 25}, "&Rhythm"},
      {form.PlayBtn, {288, 304, 75, 25}, "&Play"},
      {form.SaveButton, {368, 304, 75, 25}, "&Save"},
      {form.ExitButton, {455, 304, 75, 25}, "E&xit"},
      {form.ProgressBar1, {0, 341, 539, 16}, {}},
  };
  for (const Row& r : rows) {
    QCOMPARE(r.pWidget->geometry(), r.rect);
    // The three casts pick the check by widget type: a cast to the wrong type gives null and skips
    // its comparison. For an edit the row's text is its initial value, such as "100" for the
    // delay.
    if (auto* pButton = qobject_cast<QPushButton*>(r.pWidget)) QCOMPARE(pButton->text(), r.sCaption);
    if (auto* pEdit = qobject_cast<QLineEdit*>(r.pWidget)) QCOMPARE(pEdit->text(), r.sCaption);
    if (auto* pBox = qobject_cast<QGroupBox*>(r.pWidget)) QCOMPARE(pBox->title(), r.sCaption);
  }
  struct LabelRow {
    QLabel* pLabel;
    QPoint pos;
    QString sCaption;
    // The edit that gets the focus when the label's access key is pressed.
    QWidget* pBuddy;
  } labels[] = {
      {form.Label1, {8, 256}, "P&eriod,s", form.PeriodEdit},
      {form.Label7, {80, 256}, "&Max. delay, ms", form.MaxDelayEdit},
      {form.Label3, {184, 256}, "&Time deviation, %", form.TimeDeviationEdit},
      {form.Label4, {288, 256}, "Ma&gnitude deviation, %", form.MagnDeviationEdit},
  };
  for (const LabelRow& l : labels) {
    QCOMPARE(l.pLabel->pos(), l.pos);
    QCOMPARE(l.pLabel->text(), l.sCaption);
    QCOMPARE(l.pLabel->buddy(), l.pBuddy);
    // 104 is the column step, as from 80 to 184 and from 184 to 288. QRect's right() is the last
    // pixel inside, hence the strict comparison.
    QVERIFY(l.pLabel->geometry().right() < l.pLabel->pos().x() + 104 ||
            l.pLabel == form.Label4);  // each label fits before the next column
  }
  // Label4 stands in the last column, so its limit is the left edge of the group box at 433
  // instead of 288 + 104 = 392.
  QVERIFY(form.Label4->geometry().right() < form.ModulationRadio->x());

  const QStringList items = {"Amplitude", "Detonation", "Amp+Det", "Distortion", "Frequency", "Amp+Freq"};
  for (int i = 0; i < 6; ++i) {
    QCOMPARE(form.ModulationItems[i]->text(), items[i]);
    // The item's rectangle is relative to the group box. Moving it by the box's position brings
    // both rectangles into the window's coordinates; contains() then wants the whole item inside.
    QVERIFY(form.ModulationRadio->geometry().contains(
        form.ModulationItems[i]->geometry().translated(form.ModulationRadio->pos())));
  }
  // Index 2 is "Amp+Det", the same item that stands for the whole group in the tab order below.
  QCOMPARE(form.ModulationIndex(), 2);

  QCOMPARE(form.ProgressBar1->Min(), 0);
  QCOMPARE(form.ProgressBar1->Max(), 100);
  QCOMPARE(form.ProgressBar1->Position(), 0);
  QVERIFY(form.Image1->Stretch());
  QVERIFY(form.RhythmImage->Stretch());  // drawn larger in a larger window
  QCOMPARE(form.RhythmImage->cursor().shape(), Qt::CrossCursor);
  QVERIFY(form.RhythmImage->Picture());  // the envelope was drawn at construction
  QCOMPARE(form.RhythmImage->Picture()->Width(), 369);

  // Tab order 0..14 (the progress bar takes no focus; the radio group is one stop, its selected item),
  // then the rhythm strip, which takes the focus from the keyboard only.
  QList<QWidget*> expected = {form.TestButton,        form.RhythmLoadButton,  form.RhythmSaveButton,
                              form.PeriodEdit,        form.MaxDelayEdit,      form.TimeDeviationEdit,
                              form.MagnDeviationEdit, form.NoiseButton,       form.LoadButton,
                              form.RhythmButton,      form.PlayBtn,           form.SaveButton,
                              form.ExitButton,        form.ModulationItems[2], form.RhythmImage};
  // The focus chain is a ring that also holds labels and other widgets Tab skips. The walk starts
  // at the first tab stop, filters as it goes and ends on coming back to the start, so the test
  // for the end must follow the first step.
  QList<QWidget*> order;
  QWidget* w = form.TestButton;
  do {
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && !qobject_cast<QRadioButton*>(w)) order << w;
    // The line above leaves out all radio buttons; this one puts back the selected item at its own
    // place in the chain.
    if (w == form.ModulationItems[2]) order << w;
    w = w->nextInFocusChain();
  } while (w != form.TestButton);
  QCOMPARE(order, expected);

  // Only the waveform strip shows hints, and only once it holds a sound.
  for (QWidget* pChild : form.findChildren<QWidget*>())
    if (pChild->window() == &form) QCOMPARE(pChild->toolTip(), QString());
}

// Label access keys work as shortcuts, which need an active window, so being exposed is not enough
// here.
void TForm1Test::accessKeysOfLabelsFocusTheirEdits() {
  TForm1 form;
  form.show();
  form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  struct {
    Qt::Key eKey;
    // The letters come from the captions: "P&eriod", "&Max.", "&Time", "Ma&gnitude". A new caption
    // in the window must not reuse one of them, or the shortcut becomes ambiguous.
    QWidget* pEdit;
  } keys[] = {{Qt::Key_E, form.PeriodEdit},
              {Qt::Key_M, form.MaxDelayEdit},
              {Qt::Key_T, form.TimeDeviationEdit},
              {Qt::Key_G, form.MagnDeviationEdit}};
  for (const auto& k : keys) {
    QTest::keyClick(&form, k.eKey, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), k.pEdit);
  }
}

// The window is never shown here: the four dialogs exist and are set up as soon as the form is
// constructed.
void TForm1Test::fileDialogsHaveTheirFiltersSuffixesAndOptions() {
  TForm1 form;
  struct Row {
    const TFileDialog* pDialog;
    QFileDialog::AcceptMode eMode;
    QFileDialog::FileMode eFileMode;
    const char* pszSuffix;
    // The full list in order. For the sound open dialog the first entry is read back from the
    // dialog itself, so its wording is left free while the number of filters and the other two are
    // fixed. value(0) gives an empty string instead of failing on an empty list.
    QStringList filters;
    bool bConfirmOverwrite;
  } rows[] = {
      {&form.OpenDialog1, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, "wav",
       {form.OpenDialog1.Dialog()->nameFilters().value(0), "Sound files (*.wav)", "All files (*)"}, false},
      {&form.SaveDialog1, QFileDialog::AcceptSave, QFileDialog::AnyFile, "wav", {"Sound files (*.wav)"}, true},
      {&form.OpenDialog2, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, "env", {"Envelop files (*.env)"}, false},
      // An envelope may be saved under a new name.
      {&form.SaveDialog2, QFileDialog::AcceptSave, QFileDialog::AnyFile, "env", {"Envelop files (*.env)"}, true},
  };
  for (const Row& r : rows) {
    QFileDialog* d = r.pDialog->Dialog();
    // Qt's own dialog is made of widgets, which the scripted answers can find and operate; a
    // native one would be out of their reach.
    QVERIFY(d->testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(d->acceptMode(), r.eMode);
    QCOMPARE(d->fileMode(), r.eFileMode);
    QCOMPARE(d->defaultSuffix(), QString::fromUtf8(r.pszSuffix));
    QCOMPARE(d->nameFilters(), r.filters);
    // Qt's option is a negative, so it is inverted to match the row. The question only arises when
    // saving, so the value in the open rows is not compared.
    if (r.eMode == QFileDialog::AcceptSave) QCOMPARE(!d->testOption(QFileDialog::DontConfirmOverwrite), r.bConfirmOverwrite);
    QVERIFY(r.pDialog->Options() & TFileDialog::ofPathMustExist);
  }
}

void TForm1Test::loadOfAStereoFileAsksForTheChannel() {
  // Interleaved frames, left i and right -2 * i, so one sample tells the channels apart: number
  // 500 is 500 on the left and -1000 on the right.
  std::vector<std::int16_t> frames;
  for (int i = 0; i < 1000; ++i) {
    frames.push_back(static_cast<std::int16_t>(i));
    frames.push_back(static_cast<std::int16_t>(-2 * i));
  }
  const QString sPath = Path("stereo.wav");
  WriteWav(sPath.toStdString(), frames, 2);

  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QString sTitle, sShownName;
  QStringList filters;
  bool bRightDefault = false;
  {
    // One click on Load opens two dialogs in turn, so both answers are queued together. The second
    // only records what it sees: QVERIFY in a lambda would return from the lambda and not from the
    // test, so the checks come after the click.
    ModalAnswers answers{ModalAnswers::File(sPath, &sTitle, &filters), [&](QWidget* w) {
                           auto* pDialog = qobject_cast<TChannelForm*>(w);
                           if (!pDialog) return;
                           sShownName = pDialog->FileEdit->text();
                           bRightDefault = pDialog->RightButton->isDefault() && !pDialog->LeftButton->isDefault();
                           Click(pDialog->RightButton);
                         }};
    Click(form.LoadButton);
    // No answer left over means that both dialogs really appeared.
    QCOMPARE(answers.Left(), 0);
  }
  QCOMPARE(sTitle, QStringLiteral("Open"));
  QVERIFY(filters.contains(QStringLiteral("Sound files (*.wav)")));
  QCOMPARE(sShownName, sPath);
  QVERIFY(bRightDefault);  // first two-channel file: Right is the default
  QVERIFY(form.Signal());
  // The length counts one channel: 1000 samples from a file that holds 2000.
  QCOMPARE(form.Signal()->GetLength(), 1000);
  QCOMPARE(*form.Signal()->GetData(500), std::int16_t(-1000));
  QCOMPARE(form.Image1->toolTip(), QStringLiteral("1000 counts\n0.02 sec"));
  QCOMPARE(form.Image1->Picture()->Width(), 539);
  // Each comparison adds 0 or 1, so this is the number of blue pixels in the 539 by 89 picture.
  int iBlue = 0;
  for (int x = 0; x < 539; ++x)
    for (int y = 0; y < 89; ++y) iBlue += form.Image1->Picture()->Pixel(x, y) == clBlue;
  QVERIFY(iBlue >= 539);  // the waveform: a stroke in every column
  QCOMPARE(form.PlayBtn->text(), QStringLiteral("&Play"));

  bool bLeftDefault = false;  // after a Right choice the default is Left
  {
    ModalAnswers answers{ModalAnswers::File(sPath), [&](QWidget* w) {
                           auto* pDialog = qobject_cast<TChannelForm*>(w);
                           if (!pDialog) return;
                           bLeftDefault = pDialog->LeftButton->isDefault() && !pDialog->RightButton->isDefault();
                           Click(pDialog->LeftButton);
                         }};
    Click(form.LoadButton);
  }
  QVERIFY(bLeftDefault);
  // The same file again, but now the left channel: sample 500 is 500 where it was -1000.
  QCOMPARE(*form.Signal()->GetData(500), std::int16_t(500));
}

void TForm1Test::saveWritesTheSoundAndWithoutOneNothing() {
  TForm1 form;
  const QString sNothing = Path("nothing.wav");
  {
    ModalAnswers answers{ModalAnswers::File(sNothing)};
    Click(form.SaveButton);
    QCOMPARE(answers.Left(), 0);  // the dialog was shown
  }
  QVERIFY(!QFile::exists(sNothing));

  {
    ModalAnswers answers{ModalAnswers::File(MonoFile(300))};
    Click(form.LoadButton);
  }
  {
    ModalAnswers answers{ModalAnswers::File(Path("saved"))};  // the default suffix is added
    Click(form.SaveButton);
  }
  QFile saved(Path("saved.wav"));
  QVERIFY(saved.open(QIODevice::ReadOnly));
  // A 44-byte header and 300 samples of two bytes each: 644 bytes in all.
  QCOMPARE(saved.size(), qint64(44 + 600));
  // MonoFile writes the 300-sample file afresh with the same content, so the saved copy must match
  // it byte for byte, header included.
  QFile original(MonoFile(300));
  QVERIFY(original.open(QIODevice::ReadOnly));
  QCOMPARE(saved.readAll(), original.readAll());

  // Saving over the file asks first; "No" goes back to the dialog, which is then cancelled.
  QString sQuestion;
  {
    // Three modal steps from one click: the name of an existing file, the overwrite question, and
    // the file dialog once more after "No".
    ModalAnswers answers{ModalAnswers::File(Path("saved.wav")),
                         [&](QWidget* w) {
                           auto* pBox = qobject_cast<QMessageBox*>(w);
                           if (!pBox) return;
                           sQuestion = pBox->text();
                           pBox->button(QMessageBox::No)->click();
                         },
                         ModalAnswers::Cancel()};
    Click(form.SaveButton);
    QCOMPARE(answers.Left(), 0);
  }
  QVERIFY(sQuestion.contains(QStringLiteral("saved.wav")));
}

void TForm1Test::playWithoutSoundDoesNothing() {
  TForm1 form;
  Click(form.PlayBtn);
  QCOMPARE(form.PlayBtn->text(), QStringLiteral("&Play"));
  // An empty log means that the device was not even opened.
  QCOMPARE(m_Device->Calls(), std::string());
}

void TForm1Test::failedLoadKeepsTheOldSound() {
  TForm1 form;
  {
    ModalAnswers answers{ModalAnswers::File(MonoFile(5000))};
    Click(form.LoadButton);
  }
  // Kept to compare the object's address later: the failed load has to leave this very signal in
  // place, not an equal one.
  WaveSignal* pOld = form.Signal();
  QVERIFY(pOld);
  // copy() makes a deep copy, so drawing on the strip afterwards cannot change the picture
  // expected below.
  const QImage picture = form.Image1->Picture()->Image().copy();
  const QString sHint = form.Image1->toolTip();

  const QString sBad = Path("notes.wav");
  QFile bad(sBad);
  QVERIFY(bad.open(QIODevice::WriteOnly));
  bad.write("these are not the sounds you are looking for");
  bad.close();
  QString sCaption, sText;
  {
    // The file dialog accepts the name because the file exists; the failure comes when it is read,
    // and is told in a second modal box.
    ModalAnswers answers{ModalAnswers::File(sBad), ModalAnswers::Box(&sCaption, &sText)};
    Click(form.LoadButton);
    QCOMPARE(answers.Left(), 0);
  }
  QCOMPARE(sCaption, QStringLiteral("Error"));
  QCOMPARE(sText, QStringLiteral("Can not load ") + sBad + QStringLiteral(": not a WAV file"));
  QCOMPARE(form.Signal(), pOld);
  QCOMPARE(form.Signal()->GetLength(), 5000);
  QCOMPARE(form.Image1->Picture()->Image(), picture);
  QCOMPARE(form.Image1->toolTip(), sHint);

  // A cancelled dialog changes nothing either.
  {
    ModalAnswers answers{ModalAnswers::Cancel()};
    Click(form.LoadButton);
  }
  QCOMPARE(form.Signal(), pOld);
}

void TForm1Test::failedLoadWithoutSoundShowsThePlaceholder() {
  TForm1 form;
  QString sCaption, sText;
  {
    ModalAnswers answers{ModalAnswers::File(Path("gone.wav")), ModalAnswers::Box(&sCaption, &sText)};
    // The open dialog insists on an existing file, so it is given one that vanishes before the read.
    QFile gone(Path("gone.wav"));
    QVERIFY(gone.open(QIODevice::WriteOnly));
    gone.close();
    // The signal is emitted as the dialog is accepted, before the click handler goes on to read
    // the file. That is late enough for the dialog's own check and early enough to make the read
    // fail.
    QObject::connect(form.OpenDialog1.Dialog(), &QFileDialog::accepted, [&] { QFile::remove(Path("gone.wav")); });
    Click(form.LoadButton);
  }
  QCOMPARE(sText, QStringLiteral("Can not load ") + Path("gone.wav") + QStringLiteral(": No such file or directory"));
  QVERIFY(!form.Signal());
  // The placeholder is a black cross on gray. The corner lies on the cross, while at x = 100 the
  // diagonal is near y = 16, so the point at y = 10 shows the background.
  QCOMPARE(form.Image1->Picture()->Pixel(100, 10), clGray);
  QCOMPARE(form.Image1->Picture()->Pixel(0, 0), clBlack);
  QCOMPARE(form.Image1->toolTip(), QString());
  Click(form.PlayBtn);  // still no sound
  QCOMPARE(m_Device->Calls(), std::string());
}

void TForm1Test::playToTheEndAndUserStopWithItsLateNotice() {
  TForm1 form;
  {
    ModalAnswers answers{ModalAnswers::File(MonoFile(5000))};
    Click(form.LoadButton);
  }
  Click(form.PlayBtn);
  QCOMPARE(m_Device->Calls(), std::string("Open PrepareHeader Write"));
  QCOMPARE(form.PlayBtn->text(), QStringLiteral("Sto&p"));
  QCOMPARE(form.PlayBtnHint().Hint(), std::string("Stop playback"));
  QCOMPARE(form.PlayBtn->toolTip(), QString());  // kept as the hint, not shown
  // Both sides are compared as bare addresses. The form is converted to QObject first because the
  // address of a base part can differ from that of the whole object.
  QCOMPARE(m_Device->m_pLastWindow, static_cast<void*>(static_cast<QObject*>(&form)));

  m_Device->m_Calls.clear();
  // The device reaches the end here, but the form learns of it only when the notices are delivered
  // by the next line.
  m_Device->Finish(m_Device->LastHandle());  // heard to the end
  DeliverNotices(*m_Device);
  QCOMPARE(form.PlayBtn->text(), QStringLiteral("&Play"));
  QCOMPARE(form.PlayBtnHint().Hint(), std::string("Play the sound been created"));
  // Playing to the end goes through the same closing calls as a stop by the user. Its Reset raises
  // one more notice, which is delivered below and has to find nothing to do.
  QCOMPARE(m_Device->Calls(), std::string("BreakLoop Pause Reset UnprepareHeader Close"));
  m_Device->m_Calls.clear();
  DeliverNotices(*m_Device);  // the reset's own notice changes nothing
  QCOMPARE(m_Device->Calls(), std::string());

  // Played again, stopped by the user; the reset's notice follows and changes nothing.
  Click(form.PlayBtn);
  // The one button starts and stops: this second click comes while its caption is "Sto&p".
  Click(form.PlayBtn);
  QCOMPARE(form.PlayBtn->text(), QStringLiteral("&Play"));
  QCOMPARE(m_Device->Calls(),
           std::string("Open PrepareHeader Write BreakLoop Pause Reset UnprepareHeader Close"));
  m_Device->m_Calls.clear();
  DeliverNotices(*m_Device);
  QCOMPARE(form.PlayBtn->text(), QStringLiteral("&Play"));
  QCOMPARE(m_Device->Calls(), std::string());
  QCOMPARE(m_Device->m_iOpen, 0);

  // A failed play leaves the caption.
  m_Device->m_Fail = {{"Open", MMSYSERR_NODRIVER}};
  // Open is set to fail with MMSYSERR_NODRIVER, so the caption must not change to "Sto&p" for a
  // play that never began.
  Click(form.PlayBtn);
  QCOMPARE(form.PlayBtn->text(), QStringLiteral("&Play"));
}

void TForm1Test::lateNoticeOfAnEarlierPlayDoesNotStopANewOne() {
  TForm1 form;
  {
    ModalAnswers answers{ModalAnswers::File(MonoFile(5000))};
    Click(form.LoadButton);
  }
  Click(form.PlayBtn);
  Click(form.PlayBtn);  // stop: the reset's notice is still on its way
  Click(form.PlayBtn);  // and play again before it arrives
  // Cleared after the second start, so whatever the old notice might cause would stand alone in
  // the log.
  m_Device->m_Calls.clear();
  DeliverNotices(*m_Device);
  // The caption and the empty log together show that the notice from the stopped play was not
  // taken for the end of the running one.
  QCOMPARE(form.PlayBtn->text(), QStringLiteral("Sto&p"));
  QCOMPARE(m_Device->Calls(), std::string());
  // Destroying the window stops the sound first.
}

void TForm1Test::loadWhilePlayingStopsTheOldSoundFirst() {
  {
    // The form lives in an inner block so that its destructor has run, and logged its calls,
    // before the last two checks.
    TForm1 form;
    {
      ModalAnswers answers{ModalAnswers::File(MonoFile(5000))};
      Click(form.LoadButton);
    }
    Click(form.PlayBtn);
    m_Device->m_Calls.clear();
    {
      ModalAnswers answers{ModalAnswers::File(MonoFile(300))};
      Click(form.LoadButton);
    }
    // One closing sequence and no Open after it: the old sound is stopped, and the new one waits
    // for a click on Play.
    QCOMPARE(m_Device->Calls(), std::string("BreakLoop Pause Reset UnprepareHeader Close"));
    QCOMPARE(form.PlayBtn->text(), QStringLiteral("&Play"));
    QCOMPARE(form.Signal()->GetLength(), 300);
    Click(form.PlayBtn);
    // The second play has started by now; clearing the log leaves only what the destructor does.
    m_Device->m_Calls.clear();
  }
  // The window went while playing: it stopped the sound before deleting it.
  QCOMPARE(m_Device->Calls(), std::string("BreakLoop Pause Reset UnprepareHeader Close"));
  QCOMPARE(m_Device->m_iOpen, 0);
}

void TForm1Test::exceptionInAHandlerIsShownAndTheWindowStaysUsable() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  // The form is the parent and deletes the button. A child added to a window already on screen
  // stays hidden until it gets its own show().
  auto* pFaulty = new QPushButton(QStringLiteral("faulty"), &form);
  pFaulty->setGeometry(0, 0, 40, 20);
  pFaulty->show();
  QObject::connect(pFaulty, &QPushButton::clicked, [] { throw std::runtime_error("Out of memory"); });
  QString sCaption, sText;
  {
    ModalAnswers answers{ModalAnswers::Box(&sCaption, &sText)};
    Click(pFaulty);
    QCOMPARE(answers.Left(), 0);
  }
  QCOMPARE(sCaption, QStringLiteral("Tamborel"));
  // The exception's text is shown with a full stop added, under the program's name and not the
  // "Error" caption of a failed load.
  QCOMPARE(sText, QStringLiteral("Out of memory."));
  {
    // An ordinary load after the exception proves that the event handling still works.
    ModalAnswers answers{ModalAnswers::File(MonoFile(300))};
    Click(form.LoadButton);
  }
  QVERIFY(form.Signal());
  QVERIFY(form.isVisible());
  Click(form.ExitButton);  // closes the window; nothing is asked
  QVERIFY(!form.isVisible());
}

void TForm1Test::channelDialogHasNoCancelAndAlternatesItsDefault() {
  TChannelForm& dialog = *m_ChannelDialog;
  QCOMPARE(dialog.windowTitle(), QStringLiteral("Channel to use"));
  QCOMPARE(dialog.size(), QSize(203, 68));
  QCOMPARE(dialog.FileEdit->geometry(), QRect(8, 8, 193, 21));
  QVERIFY(dialog.FileEdit->isReadOnly());
  QCOMPARE(dialog.LeftButton->geometry(), QRect(24, 40, 75, 25));
  QCOMPARE(dialog.LeftButton->text(), QStringLiteral("Left"));
  QCOMPARE(dialog.RightButton->geometry(), QRect(111, 40, 75, 25));
  QCOMPARE(dialog.RightButton->text(), QStringLiteral("Right"));
  QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
  QList<QWidget*> order;
  QWidget* w = dialog.LeftButton;
  do {
    // Visibility is not asked for as in the main window's walk, because the dialog is not on
    // screen at this point.
    if (w->focusPolicy() & Qt::TabFocus) order << w;
    w = w->nextInFocusChain();
  } while (w != dialog.LeftButton);
  // The extra parentheses keep the commas of the braced list from being read as further macro
  // arguments.
  QCOMPARE(order, (QList<QWidget*>{dialog.LeftButton, dialog.RightButton, dialog.FileEdit}));

  // Channel 1 last time: Left is the default. Esc and a close request leave the dialog up.
  int iChannel = 1;
  bool bStillUp = false, bLeftDefault = false;
  {
    // Runs while Execute is waiting. Only the click on Right at its end lets Execute return, so
    // the attempts to close the dialog have to come before it.
    ModalAnswers answers{[&](QWidget* w) {
      bLeftDefault = dialog.LeftButton->isDefault() && !dialog.RightButton->isDefault();
      QTest::keyClick(w, Qt::Key_Escape);
      w->close();
      // Lets pending events run, so a close that is only queued would show in the visibility
      // check.
      QCoreApplication::processEvents();
      bStillUp = w->isVisible();
      Click(dialog.RightButton);
    }};
    dialog.Execute("/music/two.wav", &iChannel);
  }
  QVERIFY(bLeftDefault);
  QVERIFY(bStillUp);
  // The argument goes in as the last channel and comes out as the chosen one: 0 is left and 1 is
  // right, so choosing Right again leaves 1.
  QCOMPARE(iChannel, 1);
  QCOMPARE(dialog.FileEdit->text(), QStringLiteral("/music/two.wav"));

  // Enter takes the default, the channel not used last time, even with the focus on the other button.
  for (int iLast : {0, 1}) {
    // With 0 as the last channel the default is Right and the focus is put on Left; Enter must
    // still give 1. The second round is the mirror image and gives 0.
    iChannel = iLast;
    ModalAnswers answers{[&](QWidget* w) {
      (iLast ? dialog.RightButton : dialog.LeftButton)->setFocus();
      // In a QDialog a focused auto-default button normally takes Enter for itself. The result
      // below holds only if these buttons do not.
      QTest::keyClick(w, Qt::Key_Return);
    }};
    dialog.Execute("/music/two.wav", &iChannel);
    QCOMPARE(iChannel, 1 - iLast);
  }
}
