#pragma once

#include <memory>

#include "app/TFileDialog.h"
#include "app/TForm1Controls.h"
#include "platform/TWaveOut.h"
#include "platform/qt/QtControl.h"
#include "rhythm/EnvelopeDrag.h"
#include "rhythm/SeamlessCo.h"
#include "signal/WaveSignal.h"
#include "source/Generator.h"

// The main window: it owns the rhythm envelope and the current sound; every command is one handler
// that runs to its end. Construction and layout in TForm1.cpp, the sound handlers in TForm1Sound.cpp,
// Create, Rhythm and Test in TForm1Commands.cpp, the envelope strip and its files in TForm1Envelope.cpp.
class TForm1 : public TForm1Controls {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* pParent = nullptr);
  ~TForm1() override;

  void LoadButtonClick();
  void SaveButtonClick();
  void PlayBtnClick(QObject* pSender);
  void ExitButtonClick();
  void FormResize();
  void MMWomDone();
  void NoiseButtonClick();
  void RhythmButtonClick();
  void TestButtonClick();
  void RhythmLoadButtonClick();
  void RhythmSaveButtonClick();
  void RhythmImageMouseDown(int x, int y);
  void RhythmImageMouseMove(int x, int y);
  void RhythmImageMouseUp(int x, int y);

  // Band-pass noise, white noise (freq 0) or a sine (band 0) into the block, in cycles per sample, with
  // the window's progress bar and a clock seed for noise.
  GeneratorResult GenerateSource(Block& block, double dFreq, double dBand);

  WaveSignal* Signal() const { return m_pSignal.get(); }
  const TControl& PlayBtnHint() const { return m_PlayBtnHint; }
  SeamlessCo& Envelope() { return m_Envelope; }

  TFileDialog OpenDialog1;
  TFileDialog SaveDialog1;
  TFileDialog OpenDialog2;
  TFileDialog SaveDialog2;

  // Remembered for the run: "&Create"'s parameters, and the Rhythm command's own modulator (Hz).
  double dModelDuration = 10;
  double dModelFreq = 1000;
  double dModelBand = 400;
  double dModulatorFreq = 100;
  double dModulatorBand = 40;

 protected:
  // The window's message dispatch: the device's notice MM_WOM_DONE goes to MMWomDone when it belongs
  // to the play of the current sound; a notice of an earlier play, or one that follows a stop, is
  // dropped. Everything else goes to the inherited dispatch.
  bool event(QEvent* pEvent) override;
  void Dispatch(unsigned int uMessage, HWAVEOUT hWaveOut);
  void resizeEvent(QResizeEvent* pEvent) override;

  SeamlessCo m_Envelope;
  std::unique_ptr<WaveSignal> m_pSignal;
  EnvelopeDrag m_EnvelopeDrag;  // the strip's drag state, m_iLastX
  QtControl m_PlayBtnHint;  // kept as the button's hint; no control but Image1 shows hints
};

extern TForm1* Form1;
