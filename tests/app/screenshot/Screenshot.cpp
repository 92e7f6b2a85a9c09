// Pictures of the window for the README: at start, with a sound loaded through "&Load", the "Model"
// dialog of "&Create" and of "&Rhythm", the window after each of the two commands (larger, zoomed in, with the Play button's menu), with the play
// position of a sound four tenths heard (told by a stand-in device: the offscreen platform has no
// sound). With --scale-2, only the window with a sound and the test envelope at display scale 2.
//   tamborel_screenshot [--scale-2] OUTPUT_FOLDER
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QPainter>
#include <QTimer>
#include <QIcon>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/TChannelForm.h"
#include "app/TForm1.h"
#include "app/TModelForm.h"
#include "platform/qt/QtImage.h"
#include "app/TamborelApplication.h"
#include "platform/TWaveOut.h"
#include "platform/qt/QtMessages.h"
#include "tests/app/ModalAnswers.h"
#include "tests/app/WindowFixtures.h"

namespace {

// Three seconds of noise in bursts that swell and fade, like a rhythm imposed on it.
std::vector<std::int16_t> Bursts() {
  std::vector<std::int16_t> v(3 * 44100);
  std::uint32_t x = 7;
  double dLow = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    x = x * 1664525u + 1013904223u;
    dLow += 0.2 * ((static_cast<int>(x >> 16) % 2001 - 1000) / 1000.0 - dLow);
    const double dPhase = std::fmod(i / 44100.0, 0.5) / 0.5;
    const double dGain = std::pow(std::sin(M_PI * dPhase), 2) * (0.4 + 0.6 * std::exp(-3 * dPhase));
    v[i] = static_cast<std::int16_t>(30000 * dGain * dLow * 2.2);
  }
  return v;
}

// A device that plays nothing and says it has played four tenths of the buffer.
class FourTenthsPlayed : public TWaveOut {
 public:
  MMRESULT Open(HWAVEOUT* phWaveOut, unsigned int, const WAVEFORMATEX*, void*, std::uintptr_t, std::uint32_t) override {
    *phWaveOut = reinterpret_cast<HWAVEOUT>(++m_uLast);
    return MMSYSERR_NOERROR;
  }
  MMRESULT PrepareHeader(HWAVEOUT, WAVEHDR*, unsigned int) override { return MMSYSERR_NOERROR; }
  MMRESULT Write(HWAVEOUT, WAVEHDR* pHeader, unsigned int) override {
    m_uBytes = pHeader->dwBufferLength;
    return MMSYSERR_NOERROR;
  }
  MMRESULT BreakLoop(HWAVEOUT) override { return MMSYSERR_NOERROR; }
  MMRESULT Pause(HWAVEOUT) override { return MMSYSERR_NOERROR; }
  MMRESULT Reset(HWAVEOUT) override { return MMSYSERR_NOERROR; }
  MMRESULT UnprepareHeader(HWAVEOUT, WAVEHDR*, unsigned int) override { return MMSYSERR_NOERROR; }
  MMRESULT Close(HWAVEOUT) override { return MMSYSERR_NOERROR; }
  MMRESULT GetPosition(HWAVEOUT, std::uint32_t* pdwBytes) override {
    *pdwBytes = m_uBytes / 10 * 4;
    return MMSYSERR_NOERROR;
  }

 private:
  std::uintptr_t m_uLast = 0;
  std::uint32_t m_uBytes = 0;
};

bool Save(QWidget& w, const QString& sPath) {
  const bool bOk = w.grab().save(sPath);
  std::printf("%s %s\n", bOk ? "wrote" : "could not write", qPrintable(sPath));
  return bOk;
}

}  // namespace

int main(int argc, char** argv) {
  const bool bScale2 = argc == 3 && std::strcmp(argv[1], "--scale-2") == 0;
  if (argc != 2 && !bScale2) {
    std::fprintf(stderr, "usage: %s [--scale-2] OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (bScale2) qputenv("QT_SCALE_FACTOR", "2");
  TamborelApplication app(argc, argv);
  QtMessages messages;
  SetMessages(&messages);
  TChannelForm channelForm;
  SetChannelChoice(&channelForm);
  TModelForm modelForm;
  ModelForm = &modelForm;
  const QDir out(QString::fromLocal8Bit(argv[argc - 1]));
  FourTenthsPlayed device;
  SetWaveOut(&device);

  TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  QTemporaryDir dir;
  const QString sSound = dir.filePath(QStringLiteral("bursts.wav"));
  WriteWav(sSound.toStdString(), Bursts(), 1);
  if (bScale2) {
    form.OpenFiles({sSound});
    QTest::mouseClick(form.TestButton, Qt::LeftButton);
    QTest::qWait(50);
    const bool bScaled = Save(form, out.filePath(QStringLiteral("window-scale-2.png")));
    SetWaveOut(nullptr);
    return bScaled ? 0 : 1;
  }
  bool bOk = Save(form, out.filePath(QStringLiteral("window-start.png")));

  {
    ModalAnswers answers{ModalAnswers::File(sSound)};
    QTest::mouseClick(form.LoadButton, Qt::LeftButton);
  }
  QTest::qWait(50);
  bOk = Save(form, out.filePath(QStringLiteral("window-loaded.png"))) && bOk;
  QTest::mouseClick(form.PlayBtn, Qt::LeftButton);
  QTest::qWait(100);
  bOk = Save(form, out.filePath(QStringLiteral("window-playing.png"))) && bOk;
  QTest::mouseClick(form.PlayBtn, Qt::LeftButton);

  // "&Create" with its defaults, then the test envelope and a Frequency rhythm with a sine modulator.
  auto modelAnswer = [&](const char* pszPicture, const char* pszBand) {
    return [&bOk, &out, &modelForm, pszPicture, pszBand](QWidget*) {
      if (pszBand) modelForm.BandEdit->setText(QString::fromUtf8(pszBand));
      bOk = Save(modelForm, out.filePath(QString::fromUtf8(pszPicture))) && bOk;
      modelForm.OkBtn->click();
    };
  };
  {
    ModalAnswers answers{modelAnswer("model-create.png", nullptr)};
    QTest::mouseClick(form.NoiseButton, Qt::LeftButton);
  }
  QTest::qWait(50);
  bOk = Save(form, out.filePath(QStringLiteral("window-created.png"))) && bOk;
  QTest::mouseClick(form.TestButton, Qt::LeftButton);
  form.PeriodEdit->setText(QStringLiteral("0.5"));
  form.SetModulationIndex(5);
  {
    ModalAnswers answers{modelAnswer("model-rhythm.png", "0")};
    QTest::mouseClick(form.RhythmButton, Qt::LeftButton);
  }
  QTest::qWait(50);
  bOk = Save(form, out.filePath(QStringLiteral("window-rhythm.png"))) && bOk;
  // The same window made larger: both strips grow.
  form.resize(860, 520);
  QTest::qWait(50);
  bOk = Save(form, out.filePath(QStringLiteral("window-large.png"))) && bOk;
  // Zoomed in three notches around a point of the strip, with the place playback starts from.
  for (int i = 0; i < 3; ++i) form.WaveWheel(300, 1, false);
  QTest::mouseClick(form.Image1, Qt::LeftButton, {}, QPoint(420, 40));
  QTest::qWait(50);
  bOk = Save(form, out.filePath(QStringLiteral("window-zoomed.png"))) && bOk;
  // The Play button's menu, with the loop on: the window with the menu over it.
  form.LoopAction->setChecked(true);
  QTimer::singleShot(100, [&] {
    if (QWidget* pMenu = QApplication::activePopupWidget()) {
      QPixmap shot = form.grab();
      QPainter painter(&shot);
      painter.drawPixmap(form.mapFromGlobal(pMenu->mapToGlobal(QPoint(0, 0))), pMenu->grab());
      painter.end();
      bOk = shot.save(out.filePath(QStringLiteral("window-loop.png"))) && bOk;
      std::printf("wrote %s\n", qPrintable(out.filePath(QStringLiteral("window-loop.png"))));
      pMenu->close();
    } else {
      bOk = false;
    }
  });
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(30, 12), form.PlayBtn->mapToGlobal(QPoint(30, 12)));
  QApplication::sendEvent(form.PlayBtn, &menuEvent);
  form.LoopAction->setChecked(false);
  ModelForm = nullptr;
  SetChannelChoice(nullptr);
  SetMessages(nullptr);
  SetWaveOut(nullptr);
  return bOk ? 0 : 1;
}
