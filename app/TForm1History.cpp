#include <cstring>
#include <memory>

#include "app/TForm1.h"
#include "platform/qt/QtBusyState.h"
#include "platform/qt/QtImage.h"

namespace {

std::shared_ptr<const TSoundSnapshot> SoundState(WaveSignal* pSignal, std::size_t uLimit) {
  if (!pSignal) return nullptr;
  auto pSnapshot = std::make_shared<TSoundSnapshot>();
  const std::size_t n = static_cast<std::size_t>(pSignal->GetLength());
  pSnapshot->iRate = pSignal->GetSampleRate();
  pSnapshot->uBytes = n * sizeof(std::int16_t);
  // A sound the history could not keep anyway is not copied.
  pSnapshot->bKept = pSnapshot->uBytes <= uLimit;
  if (pSnapshot->bKept) pSnapshot->samples.assign(pSignal->GetData(0), pSignal->GetData(0) + n);
  return pSnapshot;
}

}  // namespace

std::shared_ptr<const TEnvelopeSnapshot> TForm1::EnvelopeState() const {
  const double* pPoints = m_Envelope.Data();
  return std::make_shared<const TEnvelopeSnapshot>(pPoints, pPoints + m_Envelope.GetSize());
}

void TForm1::RecordSoundStep() {
  TWindowState after{SoundState(m_pSignal.get(), m_History.SampleLimit()), m_State.pEnvelope};
  if (auto pEnvelope = EnvelopeState(); *pEnvelope != *m_State.pEnvelope) after.pEnvelope = pEnvelope;
  m_History.Record(m_State, after);
  m_State = after;
  SchedulePreview();
}

// Nothing changed, nothing to undo.
void TForm1::RecordEnvelopeStep() {
  auto pEnvelope = EnvelopeState();
  if (*pEnvelope == *m_State.pEnvelope) return;
  const TWindowState after{m_State.pSound, pEnvelope};
  m_History.Record(m_State, after);
  m_State = after;
  SchedulePreview();
}

void TForm1::SyncEnvelopeState() {
  if (auto pEnvelope = EnvelopeState(); *pEnvelope != *m_State.pEnvelope) m_State.pEnvelope = pEnvelope;
}

void TForm1::UndoClick() {
  if (m_EnvelopeDrag.LastX() >= 0) return;
  QtBusyState busy;
  m_History.Undo();
}

void TForm1::RedoClick() {
  if (m_EnvelopeDrag.LastX() >= 0) return;
  QtBusyState busy;
  m_History.Redo();
}

// Only what differs is restored; a sound that plays is stopped before it is replaced, as "&Load" does.
void TForm1::ApplyState(const TWindowState& state) {
  if (state.pSound != m_State.pSound && (!state.pSound || state.pSound->bKept)) {
    if (m_pSignal) PlayBtnClick(nullptr);
    if (state.pSound) {
      auto pSignal = std::make_unique<WaveSignal>(Image1->Canvas());
      pSignal->SetMonoFormat(state.pSound->iRate);
      pSignal->SetLength(static_cast<int>(state.pSound->samples.size()));
      if (!state.pSound->samples.empty())
        std::memcpy(pSignal->GetData(0), state.pSound->samples.data(), state.pSound->uBytes);
      m_pSignal = std::move(pSignal);
    } else {
      m_pSignal.reset();
    }
    ShowSound();
  }
  const std::size_t nPoints = static_cast<std::size_t>(m_Envelope.GetSize());
  if (state.pEnvelope != m_State.pEnvelope && state.pEnvelope->size() == nPoints) {
    std::memcpy(m_Envelope.Data(), state.pEnvelope->data(), state.pEnvelope->size() * sizeof(double));
    m_Envelope.Redraw();
  }
  m_State = state;
  SchedulePreview();
}

// Only the window as it started has no sound (a failed load keeps the sound there was): without one the
// strip is blank again and has no hint.
void TForm1::ShowSound() {
  if (!m_pSignal) {
    Image1->ClearPicture();
    Image1->SetShowHint(false);
    ResetView();
    ShowView();
    return;
  }
  FitView();
  ShowView();
  m_pSignal->ShowInfo(Image1, 0);
  Image1->update();
}
