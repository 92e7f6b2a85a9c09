#include <memory>
#include <string>

#include <QLineEdit>

#include "app/TForm1.h"
#include "app/TModelForm.h"
#include "platform/ParseFloatText.h"
#include "platform/TMessages.h"
#include "platform/qt/QtBusyState.h"
#include "platform/qt/QtImage.h"
#include "source/RandomSource.h"
#include "platform/qt/QtProgressBar.h"
#include "rhythm/EnvelopeShapes.h"
#include "rhythm/RhythmCommand.h"
#include "rhythm/TestPattern.h"
#include "source/CreateCommand.h"

namespace {
float Field(const QLineEdit* pEdit) { return ParseFloatText(pEdit->text().toStdString()); }
}  // namespace

GeneratorResult TForm1::GenerateSource(Block& block, double dFreq, double dBand) {
  return ::GenerateSource(block, dFreq, dBand, ProgressBar1, GeneratorSeeding::ReseedFromClock);
}

// The sound is generated into a new signal, which replaces the current one only once it is complete: a
// refused duration or a failed generation leaves the old sound, its playback and the display as they
// were. The old sound plays on while the new one is made; the device reads only the old samples.
void TForm1::NoiseButtonClick() {
  QtBusyState busy;
  if (!ModelForm->Execute(&dModelDuration, &dModelFreq, &dModelBand)) return;
  if (const char* pszRefusal = CreateCommand::RefuseDuration(dModelDuration)) {
    Messages().ErrorBox(pszRefusal);
    return;
  }
  // Given the strip's canvas only once made: asking for it creates the strip's first picture.
  auto pSignal = std::make_unique<WaveSignal>(nullptr);
  const GeneratorResult eResult = CreateCommand::Fill(*pSignal, dModelDuration, dModelFreq, dModelBand,
                                                      ProgressBar1, GeneratorSeeding::ReseedFromClock);
  if (eResult != GeneratorResult::Ok) {
    Messages().ErrorBox(GeneratorMessage(eResult));
    return;
  }
  if (m_pSignal) PlayBtnClick(nullptr);  // stops it and shows "&Play" before it goes
  pSignal->SetCanvas(Image1->Canvas());
  m_pSignal = std::move(pSignal);
  ResetView();
  ShowView();
  m_pSignal->ShowInfo(Image1, 0);
  Image1->update();
  RecordSoundStep();
}

// The command's checks, modulator and pass are the core's; it shows its own refusals. The pass runs on
// the window's worker threads and ends before the handler does.
RhythmCommandInput TForm1::RhythmFields() const {
  RhythmCommandInput input;
  input.fPeriod = Field(PeriodEdit);
  input.fTimeDevPct = Field(TimeDeviationEdit);
  input.fMagnDevPct = Field(MagnDeviationEdit);
  input.fMaxDelayMs = Field(MaxDelayEdit);
  input.iKind = ModulationIndex();
  input.iThreads = m_iRhythmThreads;
  return input;
}

// With the preview on, the pass draws from the preview's seed: the result is what was heard.
void TForm1::RhythmButtonClick() {
  QtBusyState busy;
  const RhythmCommandInput input = RhythmFields();
  const AskModulator askModulator = [](double& dFreq, double& dBand) {
    return ModelForm->Execute(nullptr, &dFreq, &dBand);
  };
  const bool bAsHeard = PreviewAction->isChecked();
  if (bAsHeard) RandomSource::Seed(m_uPreviewSeed);
  const RhythmOutcome eOutcome =
      RhythmCommand::Run(m_pSignal.get(), input, m_Envelope, dModulatorFreq, dModulatorBand, askModulator, ProgressBar1,
                         bAsHeard ? GeneratorSeeding::ContinueSequence : GeneratorSeeding::ReseedFromClock);
  if (eOutcome != RhythmOutcome::Done) SyncEnvelopeState();  // a pass that ran has set the seam
  if (eOutcome != RhythmOutcome::Done && eOutcome != RhythmOutcome::Silent) return;
  FitView();
  ShowView();
  m_pSignal->ShowInfo(Image1, 0);
  Image1->update();
  if (eOutcome == RhythmOutcome::Done) RecordSoundStep();
}

void TForm1::TestButtonClick() {
  SetTestPattern(m_Envelope);
  RecordEnvelopeStep();
}

// Dropped while a command runs, as the strip's own input is (the busy state lets a pop-up's input through).
void TForm1::ShapeMenuClick(EnvelopeShape eShape) {
  if (QtBusyState::Busy()) return;
  SetEnvelopeShape(m_Envelope, eShape);
  RecordEnvelopeStep();
}
