#include "signal/WaveSignal.h"

bool WaveSignal::CheckResult(MMRESULT result) { return result == MMSYSERR_NOERROR; }

bool WaveSignal::Play(void* hWindow) { return PlayFrom(hWindow, 0, false); }

// The signal from iFirst goes to the device as one buffer; the device reads the live samples until Stop.
bool WaveSignal::PlayFrom(void* hWindow, int iFirst, bool bLoop) {
  if (m_bPlaying) return true;
  m_iPlayFirst = iFirst > 0 && iFirst < m_nSamples ? iFirst : 0;
  m_Header.lpData = reinterpret_cast<char*>(m_pSamples + m_iPlayFirst);
  m_Header.dwBufferLength = 2u * static_cast<std::uint32_t>(m_nSamples - m_iPlayFirst);
  m_Header.dwFlags = bLoop ? WHDR_BEGINLOOP | WHDR_ENDLOOP : 0;
  m_Header.dwLoops = bLoop ? kLoopUntilStopped : 0;

  TWaveOut& device = WaveOut();
  if (!CheckResult(device.Open(&m_hWaveOut, WAVE_MAPPER, &m_Format, hWindow, 0, CALLBACK_WINDOW))) {
    m_hWaveOut = nullptr;
    return false;
  }
  const bool bPrepared = CheckResult(device.PrepareHeader(m_hWaveOut, &m_Header, sizeof(WAVEHDR)));
  m_bPlaying = bPrepared && CheckResult(device.Write(m_hWaveOut, &m_Header, sizeof(WAVEHDR)));
  if (!m_bPlaying) {
    // Nothing is queued and Stop would not close an idle signal's device: release it now.
    if (bPrepared) device.UnprepareHeader(m_hWaveOut, &m_Header, sizeof(WAVEHDR));
    device.Close(m_hWaveOut);
    m_hWaveOut = nullptr;
  }
  return m_bPlaying;
}

bool WaveSignal::EndLoop() { return m_bPlaying && CheckResult(WaveOut().BreakLoop(m_hWaveOut)); }

// Every call is made whatever the previous one returned: Stop always ends idle.
void WaveSignal::Stop() {
  if (m_bPlaying) {
    TWaveOut& device = WaveOut();
    device.BreakLoop(m_hWaveOut);
    device.Pause(m_hWaveOut);
    device.Reset(m_hWaveOut);
    device.UnprepareHeader(m_hWaveOut, &m_Header, sizeof(WAVEHDR));
    device.Close(m_hWaveOut);
    m_hWaveOut = nullptr;
  }
  m_bPlaying = false;
}
