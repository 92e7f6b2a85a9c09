#include "tests/app/TForm1LoopTest.h"

#include <cstdint>
#include <string>
#include <vector>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/TForm1.h"
#include "platform/qt/QtImage.h"
#include "platform/qt/QtSampleSource.h"
#include "tests/app/QtTestRegistry.h"

TAMBOREL_QT_TEST(TForm1LoopTest)

namespace {
constexpr int kSamples = 5390;  // ten samples a column
}  // namespace

void TForm1LoopTest::initTestCase() {
  QVERIFY(m_Files.IsValid());
  std::vector<std::int16_t> samples(kSamples);
  for (int i = 0; i < kSamples; ++i) samples[i] = static_cast<std::int16_t>((i % 100) * 300 - 15000);
  WriteWav(Path("loop.wav").toStdString(), samples, 1);
}

void TForm1LoopTest::init() { m_Device.Clear(); }

void TForm1LoopTest::theLoopKeyMakesPlayRepeatUntilStop() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.OpenFiles({Path("loop.wav")});
  QVERIFY(form.PlayBtn->actions().contains(form.LoopAction));  // the Play button's menu
  QCOMPARE(form.PlayBtn->contextMenuPolicy(), Qt::ActionsContextMenu);

  // Without the loop the buffer is the designed one: no loop flags, no passes.
  Click(form.PlayBtn);
  QCOMPARE(m_Device->m_pHeader->dwFlags & (WHDR_BEGINLOOP | WHDR_ENDLOOP), 0u);
  QCOMPARE(m_Device->m_pHeader->dwLoops, 0u);
  Click(form.PlayBtn);

  // An L typed into an edit is the edit's.
  form.PeriodEdit->setFocus();
  QTest::keyClick(form.PeriodEdit, Qt::Key_L);
  QCOMPARE(form.PeriodEdit->text(), QStringLiteral("1l"));
  QVERIFY(!form.LoopAction->isChecked());

  form.TestButton->setFocus();
  QTest::keyClick(&form, Qt::Key_L);
  QVERIFY(form.LoopAction->isChecked());
  m_Device.Clear();
  Click(form.PlayBtn);
  QCOMPARE(m_Device->Calls(), std::string("Open PrepareHeader Write"));
  QCOMPARE(m_Device->m_pHeader->dwFlags & (WHDR_BEGINLOOP | WHDR_ENDLOOP), WHDR_BEGINLOOP | WHDR_ENDLOOP);
  QCOMPARE(m_Device->m_pHeader->dwLoops, kLoopUntilStopped);
  QCOMPARE(m_Device->m_uWrittenLength, 2u * kSamples);

  // Two passes and 505 samples heard: the line is 505 samples into the sound again.
  m_Device->m_uPlayedBytes = 2 * (2 * kSamples + 505);
  QTRY_COMPARE(form.Image1->PlayLineColumn(), 50);
  QCOMPARE(form.PlayBtn->text(), QStringLiteral("Sto&p"));

  m_Device.Clear();
  Click(form.PlayBtn);
  QCOMPARE(m_Device->Calls(), std::string("BreakLoop Pause Reset UnprepareHeader Close"));
  QCOMPARE(form.PlayBtn->text(), QStringLiteral("&Play"));

  // From a start of its own, the loop is the sound from there to the end.
  QTest::mouseClick(form.Image1, Qt::LeftButton, {}, QPoint(100, 40));
  m_Device.Clear();
  Click(form.PlayBtn);
  const int iStart = form.PlayStart();
  QCOMPARE(iStart, 1005);
  QCOMPARE(m_Device->m_uWrittenLength, 2u * (kSamples - iStart));
  m_Device->m_uPlayedBytes = 2 * ((kSamples - iStart) + 300);
  QTRY_COMPARE(form.Image1->PlayLineColumn(), 130);  // 1305 of 5390
  Click(form.PlayBtn);
}

void TForm1LoopTest::turningTheLoopOffLetsThePassUnderWayBeTheLast() {
  TForm1 form;
  form.OpenFiles({Path("loop.wav")});
  form.LoopAction->setChecked(true);
  Click(form.PlayBtn);
  m_Device.Clear();
  form.LoopAction->setChecked(false);
  QCOMPARE(m_Device->Calls(), std::string("BreakLoop"));
  QCOMPARE(form.PlayBtn->text(), QStringLiteral("Sto&p"));  // the pass plays on
  m_Device->Finish(m_Device->LastHandle());
  DeliverNotices(*m_Device);
  QCOMPARE(form.PlayBtn->text(), QStringLiteral("&Play"));
  QCOMPARE(m_Device->m_iOpen, 0);

  // Off while nothing loops: nothing is asked of the device.
  m_Device.Clear();
  form.LoopAction->setChecked(true);
  form.LoopAction->setChecked(false);
  QCOMPARE(m_Device->Calls(), std::string());
}

// What the sink pulls, in reads of 3 bytes from a buffer of 4: every pass follows the last at once,
// and a broken loop ends with the pass under way.
void TForm1LoopTest::theQtSourceStartsEachPassStraightAfterTheLast() {
  char abData[] = {'a', 'b', 'c', 'd'};
  struct Row {
    std::uint32_t uFlags, uLoops;
    int iBreakAfterReads;  // -1: never
    const char* pszHeard;
  } rows[] = {
      {0, 0, -1, "abcd"},
      {0, 5, -1, "abcd"},  // passes without the loop flags are no loop
      {WHDR_BEGINLOOP | WHDR_ENDLOOP, 3, -1, "abcdabcdabcd"},
      {WHDR_BEGINLOOP | WHDR_ENDLOOP, 1, -1, "abcd"},
      {WHDR_BEGINLOOP | WHDR_ENDLOOP, kLoopUntilStopped, 3, "abcdabcdabcd"},  // broken in the third pass
      {WHDR_BEGINLOOP | WHDR_ENDLOOP, kLoopUntilStopped, 2, "abcdabcd"},      // at the second's end
  };
  for (const Row& r : rows) {
    WAVEHDR header;
    header.lpData = abData;
    header.dwBufferLength = sizeof abData;
    header.dwFlags = r.uFlags | WHDR_PREPARED;
    header.dwLoops = r.uLoops;
    QtSampleSource source(&header);
    QVERIFY(source.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    QByteArray heard;
    for (int iRead = 0; iRead < 100 && !source.atEnd(); ++iRead) {
      if (iRead == r.iBreakAfterReads) source.BreakLoop();
      heard += source.read(3);
    }
    QCOMPARE(heard, QByteArray(r.pszHeard));
    QCOMPARE(source.Delivered(), heard.size());
  }
}
