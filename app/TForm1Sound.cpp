#include <algorithm>
#include <cstdint>

#include <QFile>
#include <QPushButton>

#include "app/TForm1.h"
#include "app/WindowSoundLoad.h"
#include "platform/qt/QtBusyState.h"
#include "platform/qt/QtImage.h"

namespace {
QByteArray LocalName(const QString& sFileName) { return QFile::encodeName(sFileName); }
}  // namespace

void TForm1::LoadButtonClick() {
  QtBusyState busy;
  if (!OpenDialog1.Execute()) return;
  LoadSound(OpenDialog1.FileName());
}

// The file is read into a new signal, which becomes the current sound only when it loaded: a bad or
// foreign file leaves the old sound (and its unsaved work) as it was, and the message has said why.
void TForm1::LoadSound(const QString& sFileName) {
  QtBusyState busy;
  if (m_pSignal) PlayBtnClick(nullptr);  // stops it and shows "&Play"
  auto pSignal = std::make_unique<WaveSignal>(Image1->Canvas());
  const bool bLoaded = LoadWindowSound(*pSignal, LocalName(sFileName).toStdString());
  if (bLoaded) m_pSignal = std::move(pSignal);
  // With no sound before, the strip shows the empty signal's picture and loses its hint.
  WaveSignal* pShown = m_pSignal ? m_pSignal.get() : pSignal.get();
  if (bLoaded) ResetView();
  if (m_pSignal)
    ShowView();
  else
    pShown->Draw();
  pShown->ShowInfo(Image1, 0);
  Image1->update();
  if (bLoaded) {
    RecordSoundStep();
    m_pSavedSound = m_State.pSound;
  }
}

void TForm1::SaveButtonClick() {
  QtBusyState busy;
  if (!SaveDialog1.Execute()) return;
  if (m_pSignal && m_pSignal->Save(LocalName(SaveDialog1.FileName()).constData())) m_pSavedSound = m_State.pSound;
}

// The button's caption is the only record of whether the sound plays. A call without sender (the
// device's notice) only ever stops.
void TForm1::PlayBtnClick(QObject* pSender) {
  if (!m_pSignal) return;
  if (pSender && PreviewAction->isChecked()) PreviewAction->setChecked(false);  // one sound at a time
  bool bPlaying = PlayBtn->text() == QStringLiteral("Sto&p");
  if (bPlaying || !pSender) {
    m_pSignal->Stop();
    bPlaying = false;
  } else {
    bPlaying = m_pSignal->PlayFrom(static_cast<QObject*>(this), m_iPlayStart, LoopAction->isChecked());
  }
  PlayBtn->setText(bPlaying ? QStringLiteral("Sto&p") : QStringLiteral("&Play"));
  m_PlayBtnHint.SetHint(bPlaying ? "Stop playback" : "Play the sound been created");
  ShowPlayPosition(bPlaying);
}

void TForm1::MMWomDone() { PlayBtnClick(nullptr); }

void TForm1::ShowPlayPosition(bool bPlaying) {
  if (bPlaying) {
    m_PlayPositionTimer.start();
    PlayPositionTick();
  } else {
    m_PlayPositionTimer.stop();
    Image1->SetPlayLine(-1);
  }
}

// A device that cannot tell how far it has played shows no line, nor does a place out of view. A looped
// play counts its passes in full, or from the start again: either way the place is in the pass.
void TForm1::PlayPositionTick() {
  std::uint32_t uBytes = 0;
  const HWAVEOUT hWaveOut = m_pSignal ? m_pSignal->GetWaveOut() : nullptr;
  const int n = m_pSignal ? m_pSignal->GetLength() : 0;
  if (!hWaveOut || n <= 0 || WaveOut().GetPosition(hWaveOut, &uBytes) != MMSYSERR_NOERROR) {
    Image1->SetPlayLine(-1);
    return;
  }
  FitView();  // the view is always of the sound that plays
  const std::uint32_t uFirst = static_cast<std::uint32_t>(m_pSignal->PlayFirst());
  const std::uint32_t uPass = static_cast<std::uint32_t>(n) - uFirst;
  const std::uint32_t uHeard = m_pSignal->PlayLooped() ? uBytes / 2 % uPass : std::min(uBytes / 2, uPass - 1);
  Image1->SetPlayLine(m_View.PointOf(static_cast<int>(uFirst + uHeard)));
}

// Checked, the next Play repeats the sound until Stop; unchecked while a loop plays, the pass under way
// is its last.
void TForm1::LoopClick() {
  if (!LoopAction->isChecked() && m_pSignal && m_pSignal->PlayLooped()) m_pSignal->EndLoop();
}
