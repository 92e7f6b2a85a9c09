#include <QFile>
#include <QPushButton>

#include "app/TForm1.h"
#include "platform/qt/QtImage.h"

namespace {
QByteArray LocalName(const QString& sFileName) { return QFile::encodeName(sFileName); }
}  // namespace

// The file is read into a new signal, which becomes the current sound only when it loaded: a bad or
// foreign file leaves the old sound (and its unsaved work) as it was, and the reader has said why.
void TForm1::LoadButtonClick() {
  if (!OpenDialog1.Execute()) return;
  if (m_pSignal) PlayBtnClick(nullptr);  // stops it and shows "&Play"
  auto pSignal = std::make_unique<WaveSignal>(Image1->Canvas());
  if (pSignal->Load(LocalName(OpenDialog1.FileName()).constData())) m_pSignal = std::move(pSignal);
  // With no sound before, the strip shows the empty signal's picture and loses its hint.
  WaveSignal* pShown = m_pSignal ? m_pSignal.get() : pSignal.get();
  pShown->Draw();
  pShown->ShowInfo(Image1, 0);
  Image1->update();
}

void TForm1::SaveButtonClick() {
  if (!SaveDialog1.Execute()) return;
  if (m_pSignal) m_pSignal->Save(LocalName(SaveDialog1.FileName()).constData());
}

// The button's caption is the only record of whether the sound plays. A call without sender (the
// device's notice) only ever stops.
void TForm1::PlayBtnClick(QObject* pSender) {
  if (!m_pSignal) return;
  bool bPlaying = PlayBtn->text() == QStringLiteral("Sto&p");
  if (bPlaying || !pSender) {
    m_pSignal->Stop();
    bPlaying = false;
  } else {
    bPlaying = m_pSignal->Play(static_cast<QObject*>(this));
  }
  PlayBtn->setText(bPlaying ? QStringLiteral("Sto&p") : QStringLiteral("&Play"));
  m_PlayBtnHint.SetHint(bPlaying ? "Stop playback" : "Play the sound been created");
}

void TForm1::MMWomDone() { PlayBtnClick(nullptr); }
