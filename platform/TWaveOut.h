#pragma once

#include <cstdint>

struct WAVEFORMATEX;

// The wave-output device as the signal sees it: our own plain records and the eight calls of the
// platform's wave-output API, each returning an MMRESULT (0 = success). A device plays one buffer per open
// handle; when the buffer has been heard, or when Reset hands it back, the device posts the notice
// MM_WOM_DONE to the window given to Open, tagged with the handle of that open.
using MMRESULT = unsigned int;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

constexpr unsigned int MM_WOM_DONE = 957;        // the end-of-buffer notice
constexpr unsigned int WAVE_MAPPER = 0xFFFFFFFFu;  // "any device that takes the format"
constexpr std::uint32_t CALLBACK_WINDOW = 0x00010000u;

constexpr std::uint32_t WHDR_DONE = 0x1;
constexpr std::uint32_t WHDR_PREPARED = 0x2;
// A buffer flagged as both the first and the last of a loop is played dwLoops times over, each pass
// straight after the last; BreakLoop lets the pass under way be the last.
constexpr std::uint32_t WHDR_BEGINLOOP = 0x4;
constexpr std::uint32_t WHDR_ENDLOOP = 0x8;
constexpr std::uint32_t kLoopUntilStopped = 0xFFFFFFFFu;  // as many passes as a device ever plays

struct WAVEHDR {
  char* lpData = nullptr;              // the buffer
  std::uint32_t dwBufferLength = 0;    // its length in bytes
  std::uint32_t dwFlags = 0;
  std::uint32_t dwLoops = 0;
};

// One open of the device. Opaque: devices hand out a fresh value for every open and never reuse one, so
// that a late notice of an earlier play can be told from the notice of the current one.
struct TWaveOutHandle;
using HWAVEOUT = TWaveOutHandle*;

class TWaveOut {
 public:
  virtual ~TWaveOut() = default;

  // pFormat and the header passed to PrepareHeader/Write must stay valid until Close; so must the
  // buffer, which the device reads while it plays. hWindow receives the notices.
  virtual MMRESULT Open(HWAVEOUT* phWaveOut, unsigned int uDeviceID, const WAVEFORMATEX* pFormat,
                        void* hWindow, std::uintptr_t dwInstance, std::uint32_t fdwOpen) = 0;
  virtual MMRESULT PrepareHeader(HWAVEOUT hWaveOut, WAVEHDR* pHeader, unsigned int cbHeader) = 0;
  virtual MMRESULT Write(HWAVEOUT hWaveOut, WAVEHDR* pHeader, unsigned int cbHeader) = 0;
  virtual MMRESULT BreakLoop(HWAVEOUT hWaveOut) = 0;
  virtual MMRESULT Pause(HWAVEOUT hWaveOut) = 0;
  virtual MMRESULT Reset(HWAVEOUT hWaveOut) = 0;
  virtual MMRESULT UnprepareHeader(HWAVEOUT hWaveOut, WAVEHDR* pHeader, unsigned int cbHeader) = 0;
  virtual MMRESULT Close(HWAVEOUT hWaveOut) = 0;
  // How much of the buffer of hWaveOut has been heard, in bytes. Not every device can tell.
  virtual MMRESULT GetPosition(HWAVEOUT, std::uint32_t* pdwBytes) {
    if (pdwBytes) *pdwBytes = 0;
    return MMSYSERR_NOTSUPPORTED;
  }
};

// The installed device (by default one that has no driver: every Open fails). SetWaveOut(nullptr)
// restores the default; the previous one is returned.
TWaveOut& WaveOut();
TWaveOut* SetWaveOut(TWaveOut* pWaveOut);
