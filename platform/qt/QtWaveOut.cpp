/*
 * Carries out wave output calls on a dedicated thread and returns their results to the waiting
 * caller. Simple argument checks happen on the calling thread; the handle is then looked up and
 * the matching QtWavePlay does the work over there. The map of plays is touched only on that
 * thread, so it needs no lock. Open must come first, and Close succeeds only when nothing is
 * queued.
 */
#include "platform/qt/QtWaveOut.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QMediaDevices>
#include <QMetaObject>

#include "platform/qt/QtWavePlay.h"
#include "signal/WaveFormat.h"

QtWaveOut::QtWaveOut() : m_pContext(new QObject) {
  m_Thread.setObjectName(QStringLiteral("wave-out"));
  m_pContext->moveToThread(&m_Thread);
  m_Thread.start();
}

QtWaveOut::~QtWaveOut() {
  // The plays own timers and sinks that belong to the device thread, so they are destroyed there
  // while it still runs. The thread is then ended and waited for, because a QThread must not be
  // destroyed while running.
  OnDeviceThread([this] {
    m_Plays.clear();
    delete m_pContext;
    return MMSYSERR_NOERROR;
  });
  m_Thread.quit();
  m_Thread.wait();
}

template <class F>
MMRESULT QtWaveOut::OnDeviceThread(F fCall) {
  // This value is what the caller gets if the call could not be delivered.
  MMRESULT result = MMSYSERR_ERROR;
  // The caller blocks until fCall has returned, which is why lambdas may capture locals and
  // arguments by reference. Called from the device thread itself, this would wait for itself for
  // ever.
  QMetaObject::invokeMethod(m_pContext, [&] { result = fCall(); }, Qt::BlockingQueuedConnection);
  return result;
}

QtWavePlay* QtWaveOut::Find(HWAVEOUT hWaveOut) {
  auto it = m_Plays.find(hWaveOut);
  return it == m_Plays.end() ? nullptr : it->second.get();
}

MMRESULT QtWaveOut::Open(HWAVEOUT* phWaveOut, unsigned int, const WAVEFORMATEX* pFormat, void* hWindow,
                         std::uintptr_t, std::uint32_t) {
  if (!phWaveOut || !pFormat) return MMSYSERR_INVALPARAM;
  // The upper limit on the rate is the largest int, since QAudioFormat takes the rate as a signed
  // number.
  if (pFormat->wFormatTag != WAVE_FORMAT_PCM || pFormat->wBitsPerSample != 16 || pFormat->nChannels == 0 ||
      pFormat->nSamplesPerSec == 0 || pFormat->nSamplesPerSec > 0x7FFFFFFF)
    return WAVERR_BADFORMAT;
  QAudioFormat format;
  format.setSampleRate(static_cast<int>(pFormat->nSamplesPerSec));
  format.setChannelCount(pFormat->nChannels);
  format.setSampleFormat(QAudioFormat::Int16);
  return OnDeviceThread([&]() -> MMRESULT {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return MMSYSERR_NODRIVER;
    if (!device.isFormatSupported(format)) return WAVERR_BADFORMAT;
    // Counting up before use makes the first handle 1, so it is not null, and a closed handle's
    // number is not given to the next play.
    const HWAVEOUT hWaveOut = reinterpret_cast<HWAVEOUT>(++m_uLastHandle);
    // The void pointer has lost its type, so the caller must have passed a QObject pointer;
    // another base of a window with several bases would give a wrong address here. Null is
    // possible and means no notices.
    auto pPlay = std::make_unique<QtWavePlay>(hWaveOut, format, static_cast<QObject*>(hWindow));
    pPlay->moveToThread(&m_Thread);
    m_Plays[hWaveOut] = std::move(pPlay);
    *phWaveOut = hWaveOut;
    return MMSYSERR_NOERROR;
  });
}

MMRESULT QtWaveOut::PrepareHeader(HWAVEOUT hWaveOut, WAVEHDR* pHeader, unsigned int cbHeader) {
  if (cbHeader != sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  return OnDeviceThread([&] {
    QtWavePlay* pPlay = Find(hWaveOut);
    return pPlay ? pPlay->Prepare(pHeader) : MMSYSERR_INVALHANDLE;
  });
}

MMRESULT QtWaveOut::Write(HWAVEOUT hWaveOut, WAVEHDR* pHeader, unsigned int cbHeader) {
  if (cbHeader != sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  return OnDeviceThread([&] {
    QtWavePlay* pPlay = Find(hWaveOut);
    return pPlay ? pPlay->Write(pHeader) : MMSYSERR_INVALHANDLE;
  });
}

MMRESULT QtWaveOut::BreakLoop(HWAVEOUT hWaveOut) {
  return OnDeviceThread([&] {
    QtWavePlay* pPlay = Find(hWaveOut);
    return pPlay ? pPlay->BreakLoop() : MMSYSERR_INVALHANDLE;
  });
}

MMRESULT QtWaveOut::Pause(HWAVEOUT hWaveOut) {
  return OnDeviceThread([&] {
    QtWavePlay* pPlay = Find(hWaveOut);
    return pPlay ? pPlay->Pause() : MMSYSERR_INVALHANDLE;
  });
}

MMRESULT QtWaveOut::Reset(HWAVEOUT hWaveOut) {
  return OnDeviceThread([&] {
    QtWavePlay* pPlay = Find(hWaveOut);
    return pPlay ? pPlay->Reset() : MMSYSERR_INVALHANDLE;
  });
}

MMRESULT QtWaveOut::UnprepareHeader(HWAVEOUT hWaveOut, WAVEHDR* pHeader, unsigned int cbHeader) {
  if (cbHeader != sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  return OnDeviceThread([&] {
    QtWavePlay* pPlay = Find(hWaveOut);
    return pPlay ? pPlay->Unprepare(pHeader) : MMSYSERR_INVALHANDLE;
  });
}

// A buffer still queued keeps the device open, as the platform's wave output does: reset it first.
MMRESULT QtWaveOut::Close(HWAVEOUT hWaveOut) {
  return OnDeviceThread([&] {
    QtWavePlay* pPlay = Find(hWaveOut);
    if (!pPlay) return MMSYSERR_INVALHANDLE;
    if (pPlay->Queued()) return WAVERR_STILLPLAYING;
    // Erasing destroys the play, and with it the sink, here on the thread they live on.
    m_Plays.erase(hWaveOut);
    return MMSYSERR_NOERROR;
  });
}

MMRESULT QtWaveOut::GetPosition(HWAVEOUT hWaveOut, std::uint32_t* pdwBytes) {
  if (!pdwBytes) return MMSYSERR_INVALPARAM;
  return OnDeviceThread([&] {
    QtWavePlay* pPlay = Find(hWaveOut);
    return pPlay ? pPlay->Position(pdwBytes) : MMSYSERR_INVALHANDLE;
  });
}
