#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include "app/TChannelForm.h"
#include "app/TForm1.h"
#include "app/TModelForm.h"
#include "platform/TChannelChoice.h"
#include "platform/TWaveOut.h"
#include "platform/qt/QtWomDoneEvent.h"
#include "rhythm/SeamlessCo.h"
#include "signal/WaveSignal.h"
#include "tests/app/ModalAnswers.h"
#include "tests/signal/WaveFileBuilder.h"
#include "tests/support/ScriptedWaveOut.h"

// What the window tests share: their files, the stand-ins they put in place of the device and the
// dialogs, and the gestures and looks of a user.

// Writes a 16-bit PCM file of interleaved samples (frames of iChannels values).
inline void WriteWav(const std::string& sPath, const std::vector<std::int16_t>& samples, int iChannels,
                     int iRate = 44100) {
  std::string sData;
  for (std::int16_t v : samples) sData += wavetest::Le16(static_cast<std::uint16_t>(v));
  const std::string sFile = wavetest::Wave(1, static_cast<unsigned>(iChannels), static_cast<std::uint32_t>(iRate), 16, sData);
  std::ofstream(sPath, std::ios::binary).write(sFile.data(), static_cast<std::streamsize>(sFile.size()));
}

// A folder for a test class's files, removed with them.
class TestFiles {
 public:
  bool IsValid() const { return m_Dir.isValid(); }
  QString Path(const char* pszName) const { return m_Dir.filePath(QString::fromUtf8(pszName)); }

 private:
  QTemporaryDir m_Dir;
};

// The scripted device in place of the real one while it lives.
class ScriptedDevice {
 public:
  ScriptedDevice() : m_pOld(SetWaveOut(&m_Device)) {}
  ~ScriptedDevice() { SetWaveOut(m_pOld); }
  ScriptedDevice(const ScriptedDevice&) = delete;
  ScriptedDevice& operator=(const ScriptedDevice&) = delete;

  ScriptedWaveOut* operator->() { return &m_Device; }
  ScriptedWaveOut& operator*() { return m_Device; }
  // Forgets what the test before did with it and told it to fail.
  void Clear() {
    m_Device.m_Calls.clear();
    m_Device.m_Notices.clear();
    m_Device.m_Fail.clear();
  }

 private:
  ScriptedWaveOut m_Device;
  TWaveOut* m_pOld;
};

// The Model dialog the commands open, while it lives.
class ModelDialog {
 public:
  ModelDialog() { ModelForm = &m_Form; }
  ~ModelDialog() { ModelForm = nullptr; }
  ModelDialog(const ModelDialog&) = delete;
  ModelDialog& operator=(const ModelDialog&) = delete;

 private:
  TModelForm m_Form;
};

// The channel dialog "&Load" asks with, while it lives.
class ChannelDialog {
 public:
  ChannelDialog() {
    ChannelForm = &m_Form;
    SetChannelChoice(&m_Form);
  }
  ~ChannelDialog() {
    SetChannelChoice(nullptr);
    ChannelForm = nullptr;
  }
  ChannelDialog(const ChannelDialog&) = delete;
  ChannelDialog& operator=(const ChannelDialog&) = delete;

  TChannelForm& operator*() { return m_Form; }

 private:
  TChannelForm m_Form;
};

// Posts the notices the device has queued to their windows and lets them be handled.
inline void DeliverNotices(ScriptedWaveOut& device) {
  for (const ScriptedWaveOut::Notice& n : device.m_Notices)
    QCoreApplication::postEvent(static_cast<QObject*>(n.hWindow), new QtWomDoneEvent(n.hWaveOut));
  device.m_Notices.clear();
  QCoreApplication::sendPostedEvents();
}

inline void Click(QPushButton* pButton) { QTest::mouseClick(pButton, Qt::LeftButton); }

// What the Model dialog showed before it was answered, and its caption after the typing.
struct ModelSeen {
  QString sDuration, sFreq, sBand, sCaption;
  bool bDurationShown = false;
};

// Answers the Model dialog: types the texts given (null: left alone), then OK, or Cancel when bOk is false.
inline ModalAnswers::TAnswer Model(const char* pszDuration, const char* pszFreq, const char* pszBand,
                                   ModelSeen* pSeen = nullptr, bool bOk = true) {
  return [=](QWidget* w) {
    auto* pForm = qobject_cast<TModelForm*>(w);
    if (!pForm) return w->close(), void();
    if (pSeen) {
      pSeen->sDuration = pForm->DurationEdit->text();
      pSeen->sFreq = pForm->FreqEdit->text();
      pSeen->sBand = pForm->BandEdit->text();
      pSeen->bDurationShown = pForm->DurationEdit->isVisible() && pForm->DurationLabel->isVisible();
    }
    if (pszDuration) pForm->DurationEdit->setText(QString::fromUtf8(pszDuration));
    if (pszFreq) pForm->FreqEdit->setText(QString::fromUtf8(pszFreq));
    if (pszBand) pForm->BandEdit->setText(QString::fromUtf8(pszBand));
    if (pSeen) pSeen->sCaption = pForm->windowTitle();
    Click(bOk ? pForm->OkBtn : pForm->CancelBtn);
  };
}

// A sine made through "&Create".
inline void CreateSine(TForm1& form, const char* pszDuration = "0.1", const char* pszFreq = "1000") {
  ModalAnswers answers{Model(pszDuration, pszFreq, "0")};
  Click(form.NoiseButton);
}

// The samples of the sound; none without one.
inline std::vector<std::int16_t> Samples(WaveSignal* pSignal) {
  return pSignal ? std::vector<std::int16_t>(pSignal->GetData(0), pSignal->GetData(0) + pSignal->GetLength())
                 : std::vector<std::int16_t>();
}

inline std::vector<double> Points(SeamlessCo& envelope) {
  std::vector<double> points;  // filled by assign: the range constructor, inlined, makes GCC 12 warn falsely
  points.assign(envelope.Data(), envelope.Data() + envelope.GetSize());
  return points;
}
