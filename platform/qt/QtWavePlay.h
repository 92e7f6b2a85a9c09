#pragma once

#include <QAudioFormat>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "platform/TWaveOut.h"

class QAudioSink;
class QtSampleSource;

// One open of the Qt wave-output device, living on the device's thread: a QAudioSink pulling one buffer
// from a QtSampleSource. The buffer counts as done only once it has been heard: Qt goes idle when it has
// handed the last bytes to the server, some 100-150 ms before they are played, so from then on the
// played time is polled until it covers the whole buffer. An idle sink whose source is not at its end
// is an underrun, not the end.
class QtWavePlay : public QObject {
  Q_OBJECT

 public:
  QtWavePlay(HWAVEOUT hWaveOut, const QAudioFormat& format, QObject* pWindow);
  ~QtWavePlay() override;

  MMRESULT Prepare(WAVEHDR* pHeader);
  MMRESULT Write(WAVEHDR* pHeader);
  MMRESULT BreakLoop();
  MMRESULT Pause();
  MMRESULT Reset();
  MMRESULT Unprepare(WAVEHDR* pHeader);
  // The bytes heard so far: the sink's processed time, which counts what the server has played (of a
  // looped buffer, into the pass being heard).
  MMRESULT Position(std::uint32_t* pdwBytes) const;
  bool Queued() const { return m_pHeader && !m_bDone; }  // written and neither heard nor reset

 private:
  void StateChanged();
  void PollHeard();
  void Done();

  HWAVEOUT m_hWaveOut;
  QAudioFormat m_Format;
  QPointer<QObject> m_pWindow;
  QAudioSink* m_pSink = nullptr;
  QtSampleSource* m_pSource = nullptr;
  WAVEHDR* m_pHeader = nullptr;  // the queued buffer
  qint64 m_iDurationUs = 0;
  bool m_bDone = false;
  QTimer m_Poll;
  QElapsedTimer m_SinceIdle;
};
