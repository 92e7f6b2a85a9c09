#include <chrono>
#include <cstring>
#include <memory>

#include <QAction>
#include <QPushButton>

#include "app/TForm1.h"
#include "platform/TMessages.h"
#include "source/RandomSource.h"

namespace {

// A preview says nothing: a field half typed is no error worth a box, and Rhythm will say it anyway.
class SilentMessages : public TMessages {
 public:
  SilentMessages() : m_pPrevious(SetMessages(this)) {}
  ~SilentMessages() override { SetMessages(m_pPrevious); }
  SilentMessages(const SilentMessages&) = delete;
  SilentMessages& operator=(const SilentMessages&) = delete;

  void ShowMessage(const std::string&) override {}
  void ErrorBox(const std::string&) override {}
  void FileErrorBox(const std::string&, const std::string&, const std::string&) override {}

 private:
  TMessages* m_pPrevious;
};

std::unique_ptr<WaveSignal> CopyOf(WaveSignal& sound) {
  auto pCopy = std::make_unique<WaveSignal>(nullptr);
  pCopy->SetMonoFormat(sound.GetSampleRate());
  pCopy->SetLength(sound.GetLength());
  if (sound.GetLength() > 0)
    std::memcpy(pCopy->GetData(0), sound.GetData(0), sizeof(std::int16_t) * static_cast<std::size_t>(sound.GetLength()));
  return pCopy;
}

}  // namespace

// On: a seed of its own for as long as it stays on, the sound itself stopped, the preview playing in a
// loop. Off: the preview stops; the sound is as it was.
void TForm1::PreviewClick() {
  if (!PreviewAction->isChecked()) {
    StopPreview();
    return;
  }
  m_uPreviewSeed =
      static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count() & 0xFFFFFFFFu);
  if (m_pSignal) PlayBtnClick(nullptr);
  RenderPreview();
}

void TForm1::SchedulePreview() {
  if (PreviewAction->isChecked()) m_PreviewTimer.start();
}

void TForm1::StopPreview() {
  m_PreviewTimer.stop();
  if (m_pPreview) m_pPreview->Stop();
  m_pPreview.reset();
}

// The Rhythm command on a copy of the sound, with a copy of the envelope (the pass moves the seam), the
// fields as they are and the modulator last asked for, from the preview's seed. A result as long as the
// one playing goes into the very samples the device reads, so it is heard from where the play is; any
// other result starts a new play. A setting the command refuses keeps what was heard.
void TForm1::RenderPreview() {
  if (!PreviewAction->isChecked() || !m_pSignal) {
    StopPreview();
    return;
  }
  std::unique_ptr<WaveSignal> pResult = CopyOf(*m_pSignal);
  SeamlessCo envelope(m_Envelope.GetCount(), 0.0);  // as many points, and the seam
  std::memcpy(envelope.Data(), m_Envelope.Data(), sizeof(double) * static_cast<std::size_t>(m_Envelope.GetSize()));
  double dFreq = dModulatorFreq, dBand = dModulatorBand;
  RhythmOutcome eOutcome;
  {
    SilentMessages silent;
    const RandomSource::State kept = RandomSource::Save();
    RandomSource::Seed(m_uPreviewSeed);
    eOutcome = RhythmCommand::Run(pResult.get(), RhythmFields(), envelope, dFreq, dBand,
                                  [](double&, double&) { return true; }, nullptr, GeneratorSeeding::ContinueSequence);
    RandomSource::Restore(kept);
  }
  if (eOutcome != RhythmOutcome::Done && eOutcome != RhythmOutcome::Silent) return;
  if (m_pPreview && m_pPreview->GetWaveOut() && m_pPreview->GetLength() == pResult->GetLength()) {
    std::memcpy(m_pPreview->GetData(0), pResult->GetData(0),
                sizeof(std::int16_t) * static_cast<std::size_t>(pResult->GetLength()));
    return;
  }
  if (m_pPreview) m_pPreview->Stop();
  m_pPreview = std::move(pResult);
  if (!m_pPreview->PlayFrom(static_cast<QObject*>(this), 0, true)) m_pPreview.reset();
}
