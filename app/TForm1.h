#pragma once

#include <cstdint>
#include <memory>

#include <QAction>
#include <QStringList>
#include <QTimer>

#include "app/TFileDialog.h"
#include "app/TForm1Controls.h"
#include "app/TEnvelopeShapeMenu.h"
#include "app/TUndoHistory.h"
#include "app/TWaveView.h"
#include "platform/TWaveOut.h"
#include "platform/qt/QtControl.h"
#include "rhythm/EnvelopeDrag.h"
#include "rhythm/RhythmCommand.h"
#include "rhythm/SeamlessCo.h"
#include "signal/WaveSignal.h"
#include "source/Generator.h"

// The main window: it owns the rhythm envelope and the current sound; every command is one handler
// that runs to its end. Construction and layout in TForm1.cpp, the sound handlers in TForm1Sound.cpp,
// Create, Rhythm, Test and the shape menu in TForm1Commands.cpp, the envelope strip and its files in TForm1Envelope.cpp,
// undo and redo in TForm1History.cpp, files given on the command line or dropped in TForm1Files.cpp, the
// question before a changed sound is closed in TForm1Close.cpp, the waveform strip's view in TForm1Wave.cpp.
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
  // "&Loop" (the key L, and the menu of the Play button): whether Play repeats the sound until Stop.
  void LoopClick();
  QAction* LoopAction;
  // "P&review" (the key P, and the menu of the Play button): while it is on, the sound is heard in a loop
  // through Rhythm with the envelope and fields as they are; each change is heard at once, at the same
  // place. "&Rhythm" then makes exactly what was heard. TForm1Preview.cpp.
  void PreviewClick();
  QAction* PreviewAction;
  // The sound the preview plays, or null while it is off.
  WaveSignal* PreviewSignal() const { return m_pPreview.get(); }
  void NoiseButtonClick();
  void RhythmButtonClick();
  void TestButtonClick();
  // A shape from the strip's right-click menu, applied as "Test" applies its pattern.
  void ShapeMenuClick(EnvelopeShape eShape);
  void RhythmLoadButtonClick();
  void RhythmSaveButtonClick();
  void RhythmImageMouseDown(int x, int y);
  void RhythmImageMouseMove(int x, int y);
  void RhythmImageMouseUp(int x, int y);

  // The waveform strip (TForm1Wave.cpp): the wheel zooms around the pointer (sideways, or with Shift, it
  // moves), a drag moves, a click sets where playback starts; Ctrl++ and Ctrl+- zoom around the pointer
  // (or the middle), Home shows the whole sound.
  void WaveMouseDown(int x, int y);
  void WaveMouseMove(int x, int y);
  void WaveMouseUp(int x, int y);
  void WaveWheel(int x, double dSteps, bool bSideways);
  void ZoomClick(double dFactor);
  void WholeSoundClick();
  const TWaveView& View() const { return m_View; }
  int PlayStart() const { return m_iPlayStart; }

  // Ctrl+Z; Ctrl+Shift+Z and Ctrl+Y. Nothing while a stroke is being drawn.
  void UndoClick();
  void RedoClick();
  // Each file in turn: a name ending in .env as the envelope "Lo&ad" reads it, any other as "&Load"
  // reads a sound (its reader says what is wrong with a file that is none).
  void OpenFiles(const QStringList& files);
  void LoadSound(const QString& sFileName);
  void ImportEnvelope(const QString& sFileName);

  // Band-pass noise, white noise (freq 0) or a sine (band 0) into the block, in cycles per sample, with
  // the window's progress bar and a clock seed for noise.
  GeneratorResult GenerateSource(Block& block, double dFreq, double dBand);

  WaveSignal* Signal() const { return m_pSignal.get(); }
  // Whether the sound differs from what was last loaded or saved (undo back to that is no change).
  bool SoundChanged() const { return m_State.pSound != m_pSavedSound; }
  const TControl& PlayBtnHint() const { return m_PlayBtnHint; }
  SeamlessCo& Envelope() { return m_Envelope; }
  TUndoHistory& History() { return m_History; }
  QMenu& ShapeMenu() { return m_ShapeMenu.Menu(); }
  // Worker threads of the rhythm pass (by default one per core); the result is the same for any count.
  int RhythmThreads() const { return m_iRhythmThreads; }
  void SetRhythmThreads(int iThreads) { m_iRhythmThreads = iThreads; }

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
  void dragEnterEvent(QDragEnterEvent* pEvent) override;
  void dropEvent(QDropEvent* pEvent) override;
  // Exit and the close box ask before a changed sound goes (TForm1Close.cpp).
  void closeEvent(QCloseEvent* pEvent) override;

  // The history's part (TForm1History.cpp): after a change of the sound (with whatever the command did
  // to the envelope) or of the envelope alone, a step from the last state; a change that is no step
  // (a pass whose result was silent still sets the seam) only brings the last state up to date.
  void RecordSoundStep();
  void RecordEnvelopeStep();
  void SyncEnvelopeState();
  void ApplyState(const TWindowState& state);
  std::shared_ptr<const TEnvelopeSnapshot> EnvelopeState() const;
  void ShowSound();
  // The waveform strip (TForm1Wave.cpp): the view's part of the sound drawn at the strip's size, the
  // scroll bar and the start line following it. A new sound is shown whole and played from its start
  // (ResetView); a changed one keeps the view if it kept its length (FitView).
  void DrawWave();
  void ResetView();
  void FitView();
  void ShowView();
  double PointerPoint() const;

  // The play position over the waveform strip, from what the device says it has played.
  void ShowPlayPosition(bool bPlaying);
  void PlayPositionTick();

  SeamlessCo m_Envelope;
  std::unique_ptr<WaveSignal> m_pSignal;
  EnvelopeDrag m_EnvelopeDrag;  // the strip's drag state, m_iLastX
  TEnvelopeShapeMenu m_ShapeMenu;
  QtControl m_PlayBtnHint;  // kept as the button's hint; no control but Image1 shows hints
  TUndoHistory m_History;
  // The preview's part: a change asks for a new result, made once the event loop turns (changes in one
  // handler make one result).
  void SchedulePreview();
  void RenderPreview();
  void StopPreview();
  RhythmCommandInput RhythmFields() const;

  TWindowState m_State;  // what the window shows, as the history last saw it
  std::shared_ptr<const TSoundSnapshot> m_pSavedSound;  // the sound as last loaded or saved
  int m_iRhythmThreads;
  QTimer m_PlayPositionTimer;
  std::unique_ptr<WaveSignal> m_pPreview;
  std::uint32_t m_uPreviewSeed = 0;
  QTimer m_PreviewTimer;
  TWaveView m_View;
  int m_iPlayStart = 0;  // the sample playback starts from
  int m_iPressX = -1;    // where the button went down on the waveform, -1 while none is held
  int m_iPressFirst = 0;
  bool m_bPanning = false;
};

extern TForm1* Form1;
