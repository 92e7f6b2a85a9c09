#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include <QThread>

#include "platform/TWaveOut.h"

class QtWavePlay;

// The sound device on Qt: QAudioSink on the default output, in a thread of its own, standing for a
// device that runs by itself: Qt feeds a sink from a timer on the sink's thread, and on the window's
// thread a long command would starve it. The calls come from the window's thread and are carried out
// on the device thread, waiting for their result. Notices are posted to the window (a QObject) given
// to Open.
class QtWaveOut : public TWaveOut {
 public:
  QtWaveOut();
  ~QtWaveOut() override;
  QtWaveOut(const QtWaveOut&) = delete;
  QtWaveOut& operator=(const QtWaveOut&) = delete;

  MMRESULT Open(HWAVEOUT* phWaveOut, unsigned int uDeviceID, const WAVEFORMATEX* pFormat, void* hWindow,
                std::uintptr_t dwInstance, std::uint32_t fdwOpen) override;
  MMRESULT PrepareHeader(HWAVEOUT hWaveOut, WAVEHDR* pHeader, unsigned int cbHeader) override;
  MMRESULT Write(HWAVEOUT hWaveOut, WAVEHDR* pHeader, unsigned int cbHeader) override;
  MMRESULT BreakLoop(HWAVEOUT hWaveOut) override;
  MMRESULT Pause(HWAVEOUT hWaveOut) override;
  MMRESULT Reset(HWAVEOUT hWaveOut) override;
  MMRESULT UnprepareHeader(HWAVEOUT hWaveOut, WAVEHDR* pHeader, unsigned int cbHeader) override;
  MMRESULT Close(HWAVEOUT hWaveOut) override;
  MMRESULT GetPosition(HWAVEOUT hWaveOut, std::uint32_t* pdwBytes) override;

 private:
  template <class F>
  MMRESULT OnDeviceThread(F fCall);
  // The play of an open handle, or null; called on the device thread.
  QtWavePlay* Find(HWAVEOUT hWaveOut);

  QThread m_Thread;
  QObject* m_pContext;  // lives on m_Thread; the calls run in its context
  std::map<HWAVEOUT, std::unique_ptr<QtWavePlay>> m_Plays;
  std::uintptr_t m_uLastHandle = 0;
};
