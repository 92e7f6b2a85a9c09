/*
 * Plays one buffer through an audio sink and reports when it has been heard, not merely when it
 * has been read. Write connects a sample source to a new sink; when the sink goes idle with the
 * source exhausted, a timer compares the time played with the bytes delivered, and Done then flags
 * the header and posts the notice. Reset takes a shortcut to Done. The header passed to Write
 * stays in use until then, so its owner must keep it alive.
 */
#include "platform/qt/QtWavePlay.h"

#include <algorithm>

#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>

#include "platform/qt/QtSampleSource.h"
#include "platform/qt/QtWomDoneEvent.h"

namespace {
constexpr int kPollMs = 5;
constexpr qint64 kHeardTimeoutMs = 2000;  // after going idle; the tail a server holds is far shorter
}  // namespace

QtWavePlay::QtWavePlay(HWAVEOUT hWaveOut, const QAudioFormat& format, QObject* pWindow)
    : m_hWaveOut(hWaveOut), m_Format(format), m_pWindow(pWindow) {
  m_Poll.setInterval(kPollMs);
  connect(&m_Poll, &QTimer::timeout, this, &QtWavePlay::PollHeard);
}

QtWavePlay::~QtWavePlay() {
  m_Poll.stop();
  if (m_pSink) {
    // Stopping the sink signals a state change; disconnecting first keeps StateChanged from
    // running during destruction. The sink goes before the source because it reads from it.
    disconnect(m_pSink, nullptr, this, nullptr);
    m_pSink->stop();
    delete m_pSink;
  }
  delete m_pSource;
}

MMRESULT QtWavePlay::Prepare(WAVEHDR* pHeader) {
  if (!pHeader) return MMSYSERR_INVALPARAM;
  pHeader->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT QtWavePlay::Write(WAVEHDR* pHeader) {
  if (!pHeader) return MMSYSERR_INVALPARAM;
  if (!(pHeader->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  // The header is kept even after the buffer is done, so a second Write on the same play is
  // refused and a new sound needs a new Open.
  if (m_pHeader) return MMSYSERR_ERROR;  // one buffer per open
  pHeader->dwFlags &= ~WHDR_DONE;
  m_pSource = new QtSampleSource(pHeader);
  m_pSource->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  m_pSink = new QAudioSink(QMediaDevices::defaultAudioOutput(), m_Format);
  connect(m_pSink, &QAudioSink::stateChanged, this, &QtWavePlay::StateChanged);
  m_iDurationUs = m_Format.durationForBytes(static_cast<qint32>(pHeader->dwBufferLength));
  m_pSink->start(m_pSource);
  // Without a server start() fails quietly: the error is the only sign.
  if (m_pSink->error() != QAudio::NoError || m_pSink->state() == QAudio::StoppedState) {
    disconnect(m_pSink, nullptr, this, nullptr);
    m_pSink->stop();
    return MMSYSERR_ERROR;
  }
  // Set only after a successful start, so a failed Write leaves no header behind and Unprepare
  // does not report it as playing.
  m_pHeader = pHeader;
  return MMSYSERR_NOERROR;
}

MMRESULT QtWavePlay::BreakLoop() {
  if (m_pSource && Queued()) m_pSource->BreakLoop();
  return MMSYSERR_NOERROR;
}

MMRESULT QtWavePlay::Pause() {
  if (m_pSink && Queued()) m_pSink->suspend();
  return MMSYSERR_NOERROR;
}

// Output stops and the buffer is handed back, with its notice.
MMRESULT QtWavePlay::Reset() {
  if (Queued()) {
    // The disconnect comes first so that stopping does not reach StateChanged as well; Done is
    // called exactly once from here.
    disconnect(m_pSink, nullptr, this, nullptr);
    m_pSink->stop();
    Done();
  }
  return MMSYSERR_NOERROR;
}

MMRESULT QtWavePlay::Unprepare(WAVEHDR* pHeader) {
  if (!pHeader) return MMSYSERR_INVALPARAM;
  if (Queued() && pHeader == m_pHeader) return WAVERR_STILLPLAYING;
  pHeader->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT QtWavePlay::Position(std::uint32_t* pdwBytes) const {
  if (!m_pSink || !m_pHeader) return MMSYSERR_ERROR;
  // While a loop plays, the position is that within the current pass. At 44100 Hz and 4 bytes a
  // frame, 2.5 s are 110250 frames or 441000 bytes; in a buffer of 176400 bytes the remainder is
  // 88200, halfway through the third pass.
  const qint64 iLength = m_pHeader->dwBufferLength;
  if (m_pSource->Looped() && !m_bDone && iLength > 0) {
    // In 64 bits: a loop runs for longer than the format's own 32-bit byte counts reach.
    const qint64 iFrames = m_pSink->processedUSecs() * m_Format.sampleRate() / 1000000;
    *pdwBytes = static_cast<std::uint32_t>(iFrames * m_Format.bytesPerFrame() % iLength);
    return MMSYSERR_NOERROR;
  }
  // A finished buffer reports its whole duration, even when Reset cut it short; a looped one then
  // counts as a single pass.
  const qint64 iUs = m_bDone ? m_iDurationUs : std::min(m_pSink->processedUSecs(), m_iDurationUs);
  const qint64 iBytes = m_Format.bytesForDuration(iUs);
  *pdwBytes = static_cast<std::uint32_t>(std::min<qint64>(iBytes, iLength));
  return MMSYSERR_NOERROR;
}

void QtWavePlay::StateChanged() {
  if (!Queued()) return;
  switch (m_pSink->state()) {
    case QAudio::IdleState:
      // Idle can also mean that the sink briefly ran dry, so the end is believed only when the
      // source has nothing left. The timer check keeps a repeated idle signal from restarting the
      // timeout.
      if (m_pSource->atEnd() && !m_Poll.isActive()) {
        m_SinceIdle.start();
        m_Poll.start();
        PollHeard();
      }
      break;
    case QAudio::StoppedState:  // the server went away: this play is over
      if (m_pSink->error() != QAudio::NoError) {
        m_Poll.stop();
        Done();
      }
      break;
    default:
      break;
  }
}

void QtWavePlay::PollHeard() {
  // Reset does not stop the timer, so a tick that finds nothing queued does.
  if (!Queued()) {
    m_Poll.stop();
    return;
  }
  const qint64 iBytesPerSecond = std::max<qint64>(1, qint64{m_Format.sampleRate()} * m_Format.bytesPerFrame());
  // Three passes of one second at 176400 bytes a second deliver 529200 bytes, so 3000000
  // microseconds must be played although m_iDurationUs is 1000000. After BreakLoop only the passes
  // really delivered count.
  const qint64 iAllUs = m_pSource->Delivered() * 1000000 / iBytesPerSecond;  // every pass handed out
  // The timeout ends the play even if the sink's played time never reaches the total.
  if (m_pSink->processedUSecs() >= std::max(m_iDurationUs, iAllUs) || m_SinceIdle.elapsed() > kHeardTimeoutMs) {
    m_Poll.stop();
    Done();
  }
}

void QtWavePlay::Done() {
  m_bDone = true;
  // The flag is set before the notice is posted, so whoever receives it finds the header already
  // marked done. The event queue takes ownership of the event.
  m_pHeader->dwFlags |= WHDR_DONE;
  if (m_pWindow) QCoreApplication::postEvent(m_pWindow.data(), new QtWomDoneEvent(m_hWaveOut));
}
