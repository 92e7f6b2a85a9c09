#pragma once

#include <memory>

#include "app/TFileDialog.h"
#include "app/TForm1Controls.h"
#include "platform/TWaveOut.h"
#include "platform/qt/QtControl.h"
#include "rhythm/SeamlessCo.h"
#include "signal/WaveSignal.h"

// The main window: it owns the rhythm envelope and the current sound; every command is one handler
// that runs to its end. Construction and layout in TForm1.cpp, the sound handlers in TForm1Sound.cpp.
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

  WaveSignal* Signal() const { return m_pSignal.get(); }
  const TControl& PlayBtnHint() const { return m_PlayBtnHint; }

  TFileDialog OpenDialog1;
  TFileDialog SaveDialog1;
  TFileDialog OpenDialog2;
  TFileDialog SaveDialog2;

 protected:
  // The window's message dispatch: the device's notice MM_WOM_DONE goes to MMWomDone when it belongs
  // to the play of the current sound; a notice of an earlier play, or one that follows a stop, is
  // dropped. Everything else goes to the inherited dispatch.
  bool event(QEvent* pEvent) override;
  void Dispatch(unsigned int uMessage, HWAVEOUT hWaveOut);
  void resizeEvent(QResizeEvent* pEvent) override;

  SeamlessCo m_Envelope;
  std::unique_ptr<WaveSignal> m_pSignal;
  int m_iLastX;
  QtControl m_PlayBtnHint;  // kept as the button's hint; no control but Image1 shows hints
};

extern TForm1* Form1;
