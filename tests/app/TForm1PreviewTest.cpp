#include "tests/app/TForm1PreviewTest.h"

#include <cstdint>
#include <vector>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "app/TForm1.h"
#include "platform/qt/QtImage.h"
#include "rhythm/TestPattern.h"
#include "tests/app/QtTestRegistry.h"

TAMBOREL_QT_TEST(TForm1PreviewTest)

namespace {

constexpr int kSamples = 22050;

std::vector<std::int16_t> Playing(const ScriptedWaveOut& device) {
  const auto* p = reinterpret_cast<const std::int16_t*>(device.m_WrittenData);
  return std::vector<std::int16_t>(p, p + device.m_uWrittenLength / 2);
}

std::vector<std::int16_t> SamplesOf(WaveSignal* p) {
  return std::vector<std::int16_t>(p->GetData(0), p->GetData(0) + p->GetLength());
}

void Stroke(QtImage* pStrip, int x0, int x1, int y) {
  QTest::mousePress(pStrip, Qt::LeftButton, {}, QPoint(x0, y));
  for (int x = x0; x <= x1; x += 4) QTest::mouseMove(pStrip, QPoint(x, y));
  QTest::mouseRelease(pStrip, Qt::LeftButton, {}, QPoint(x1, y));
}

}  // namespace

void TForm1PreviewTest::initTestCase() {
  QVERIFY(m_Files.IsValid());
  std::vector<std::int16_t> samples(kSamples);
  for (int i = 0; i < kSamples; ++i) samples[i] = static_cast<std::int16_t>(((i * 37) % 2000 - 1000) * 20);
  WriteWav(Path("noise.wav").toStdString(), samples, 1);
}

void TForm1PreviewTest::init() { m_Device.Clear(); }

// P: the sound itself is left alone and a looped buffer plays the rhythm's result. A finished stroke, a
// new kind or a new period goes into that very buffer, the play going on where it was; P again stops it.
void TForm1PreviewTest::aChangeIsHeardInTheBufferThatPlays() {
  TForm1 form;
  form.show();
  form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  form.LoadSound(Path("noise.wav"));
  form.PeriodEdit->setText(QStringLiteral("0.05"));
  const std::vector<std::int16_t> sound = SamplesOf(form.Signal());
  form.TestButton->setFocus();  // P typed into a field is the field's
  QTest::keyClick(&form, Qt::Key_P);
  QVERIFY(form.PreviewAction->isChecked());
  QVERIFY(form.PreviewSignal());
  QCOMPARE(m_Device->Calls(), std::string("Open PrepareHeader Write"));
  QVERIFY(m_Device->m_pHeader->dwFlags & WHDR_BEGINLOOP);
  const std::vector<std::int16_t> first = Playing(*m_Device);
  QCOMPARE(first.size(), sound.size());
  QVERIFY(first != sound);
  QVERIFY(SamplesOf(form.Signal()) == sound);
  const void* pBuffer = m_Device->m_WrittenData;

  m_Device.Clear();
  Stroke(form.RhythmImage, 10, 300, 20);
  QTRY_VERIFY(Playing(*m_Device) != first);  // made once the event loop turns
  const std::vector<std::int16_t> afterStroke = Playing(*m_Device);
  form.ModulationItems[0]->setChecked(true);
  QTRY_VERIFY(Playing(*m_Device) != afterStroke);
  QCOMPARE(m_Device->Calls(), std::string());  // the same play: no stop, no new buffer
  QCOMPARE(m_Device->m_WrittenData, pBuffer);
  QVERIFY(SamplesOf(form.Signal()) == sound);

  form.PeriodEdit->setText(QStringLiteral("0.0"));  // refused: what plays stays
  const std::vector<std::int16_t> beforeRefusal = Playing(*m_Device);
  QTest::qWait(20);
  QVERIFY(Playing(*m_Device) == beforeRefusal);

  QTest::keyClick(&form, Qt::Key_P);
  QVERIFY(!form.PreviewSignal());
  QVERIFY(m_Device->Calls().find("Reset") != std::string::npos);
}

// "&Rhythm" with the preview on gives the sound exactly the samples last heard.
void TForm1PreviewTest::rhythmMakesWhatThePreviewPlayed() {
  TForm1 form;
  form.LoadSound(Path("noise.wav"));
  form.PeriodEdit->setText(QStringLiteral("0.04"));
  form.PreviewAction->setChecked(true);
  QTest::mouseClick(form.TestButton, Qt::LeftButton);
  form.ModulationItems[3]->setChecked(true);
  QTest::qWait(20);
  const std::vector<std::int16_t> heard = Playing(*m_Device);
  QVERIFY(heard == SamplesOf(form.PreviewSignal()));
  QTest::mouseClick(form.RhythmButton, Qt::LeftButton);

  QVERIFY(SamplesOf(form.Signal()) == heard);
}
