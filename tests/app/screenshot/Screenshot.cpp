// Pictures of the window for the README: at start, with a sound loaded through "&Load", the "Model"
// dialog of "&Create" and of "&Rhythm", and the window after each of the two commands.
//   tamborel_screenshot OUTPUT_FOLDER
#include <cmath>
#include <cstdio>
#include <vector>

#include <QDir>
#include <QIcon>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/TChannelForm.h"
#include "app/TForm1.h"
#include "app/TModelForm.h"
#include "app/TamborelApplication.h"
#include "platform/qt/QtMessages.h"
#include "tests/app/ModalAnswers.h"
#include "tests/app/WavFixture.h"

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

bool Save(QWidget& w, const QString& sPath) {
  const bool bOk = w.grab().save(sPath);
  std::printf("%s %s\n", bOk ? "wrote" : "could not write", qPrintable(sPath));
  return bOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TamborelApplication app(argc, argv);
  QtMessages messages;
  SetMessages(&messages);
  TChannelForm channelForm;
  SetChannelChoice(&channelForm);
  TModelForm modelForm;
  ModelForm = &modelForm;
  const QDir out(QString::fromLocal8Bit(argv[1]));

  TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  bool bOk = Save(form, out.filePath(QStringLiteral("window-start.png")));

  QTemporaryDir dir;
  const QString sSound = dir.filePath(QStringLiteral("bursts.wav"));
  WriteWav(sSound.toStdString(), Bursts(), 1);
  {
    ModalAnswers answers{ModalAnswers::File(sSound)};
    QTest::mouseClick(form.LoadButton, Qt::LeftButton);
  }
  QTest::qWait(50);
  bOk = Save(form, out.filePath(QStringLiteral("window-loaded.png"))) && bOk;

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
  ModelForm = nullptr;
  SetChannelChoice(nullptr);
  SetMessages(nullptr);
  return bOk ? 0 : 1;
}
