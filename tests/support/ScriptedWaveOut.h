#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/TWaveOut.h"

// A wave-output device that plays nothing: it records every call, hands out a fresh handle per open, can
// be told to fail any call, and queues the notices a real device would post (on Reset, and when a test
// says the buffer has been heard) for the test to deliver.
class ScriptedWaveOut : public TWaveOut {
 public:
  struct Notice {
    void* hWindow;
    HWAVEOUT hWaveOut;
  };

  MMRESULT Open(HWAVEOUT* phWaveOut, unsigned int uDeviceID, const WAVEFORMATEX* pFormat, void* hWindow,
                std::uintptr_t, std::uint32_t fdwOpen) override {
    m_uDeviceID = uDeviceID;
    m_pFormat = pFormat;
    m_fdwOpen = fdwOpen;
    m_pLastWindow = hWindow;
    if (MMRESULT r = Record("Open")) return r;
    *phWaveOut = reinterpret_cast<HWAVEOUT>(++m_uLastHandle);
    m_Windows[*phWaveOut] = hWindow;
    ++m_iOpen;
    return MMSYSERR_NOERROR;
  }
  MMRESULT PrepareHeader(HWAVEOUT, WAVEHDR* pHeader, unsigned int cbHeader) override {
    m_pHeader = pHeader;
    m_cbHeader = cbHeader;
    return Record("PrepareHeader");
  }
  MMRESULT Write(HWAVEOUT, WAVEHDR* pHeader, unsigned int) override {
    if (MMRESULT r = Record("Write")) return r;
    m_WrittenData = pHeader->lpData;
    m_uWrittenLength = pHeader->dwBufferLength;
    return MMSYSERR_NOERROR;
  }
  MMRESULT BreakLoop(HWAVEOUT) override { return Record("BreakLoop"); }
  MMRESULT Pause(HWAVEOUT) override { return Record("Pause"); }
  MMRESULT Reset(HWAVEOUT hWaveOut) override {
    MMRESULT r = Record("Reset");
    m_Notices.push_back({m_Windows[hWaveOut], hWaveOut});
    return r;
  }
  MMRESULT UnprepareHeader(HWAVEOUT, WAVEHDR*, unsigned int) override { return Record("UnprepareHeader"); }
  MMRESULT Close(HWAVEOUT hWaveOut) override {
    MMRESULT r = Record("Close");
    if (m_Windows.erase(hWaveOut)) --m_iOpen;  // a failed close releases the handle all the same
    return r;
  }

  // The bytes heard, as the test sets them for every open handle; not among the recorded calls (the
  // window asks many times a second while a sound plays).
  MMRESULT GetPosition(HWAVEOUT hWaveOut, std::uint32_t* pdwBytes) override {
    if (!m_Windows.count(hWaveOut)) return MMSYSERR_INVALHANDLE;
    *pdwBytes = m_uPlayedBytes;
    return MMSYSERR_NOERROR;
  }

  // The buffer of hWaveOut has been heard: queue its notice.
  void Finish(HWAVEOUT hWaveOut) { m_Notices.push_back({m_Windows[hWaveOut], hWaveOut}); }
  HWAVEOUT LastHandle() const { return reinterpret_cast<HWAVEOUT>(m_uLastHandle); }
  std::string Calls() const {
    std::string s;
    for (const std::string& c : m_Calls) s += (s.empty() ? "" : " ") + c;
    return s;
  }

  std::map<std::string, MMRESULT> m_Fail;  // call name -> result it returns instead of success
  std::vector<std::string> m_Calls;
  std::vector<Notice> m_Notices;
  int m_iOpen = 0;  // handles opened and not closed
  unsigned int m_uDeviceID = 0;
  const WAVEFORMATEX* m_pFormat = nullptr;
  std::uint32_t m_fdwOpen = 0;
  void* m_pLastWindow = nullptr;
  WAVEHDR* m_pHeader = nullptr;
  unsigned int m_cbHeader = 0;
  const char* m_WrittenData = nullptr;
  std::uint32_t m_uWrittenLength = 0;
  std::uint32_t m_uPlayedBytes = 0;

 private:
  MMRESULT Record(const char* pszCall) {
    m_Calls.push_back(pszCall);
    auto it = m_Fail.find(pszCall);
    return it == m_Fail.end() ? MMSYSERR_NOERROR : it->second;
  }

  std::map<HWAVEOUT, void*> m_Windows;
  std::uintptr_t m_uLastHandle = 0;
};
