/*
 * Keeps the wave-output device in use, at first one whose every call returns an error code.
 */
#include "platform/TWaveOut.h"

namespace {

// No sound device: nothing opens, so nothing else can be called with a valid handle.
class NoWaveOut : public TWaveOut {
 public:
  MMRESULT Open(HWAVEOUT*, unsigned int, const WAVEFORMATEX*, void*, std::uintptr_t, std::uint32_t) override {
    // The handle behind the first argument is left unwritten, so a caller must go by the result.
    return MMSYSERR_NODRIVER;
  }
  MMRESULT PrepareHeader(HWAVEOUT, WAVEHDR*, unsigned int) override { return MMSYSERR_INVALHANDLE; }
  MMRESULT Write(HWAVEOUT, WAVEHDR*, unsigned int) override { return MMSYSERR_INVALHANDLE; }
  MMRESULT BreakLoop(HWAVEOUT) override { return MMSYSERR_INVALHANDLE; }
  MMRESULT Pause(HWAVEOUT) override { return MMSYSERR_INVALHANDLE; }
  MMRESULT Reset(HWAVEOUT) override { return MMSYSERR_INVALHANDLE; }
  MMRESULT UnprepareHeader(HWAVEOUT, WAVEHDR*, unsigned int) override { return MMSYSERR_INVALHANDLE; }
  MMRESULT Close(HWAVEOUT) override { return MMSYSERR_INVALHANDLE; }
};

NoWaveOut g_NoWaveOut;
TWaveOut* g_pWaveOut = &g_NoWaveOut;

}  // namespace

TWaveOut& WaveOut() { return *g_pWaveOut; }

TWaveOut* SetWaveOut(TWaveOut* pWaveOut) {
  TWaveOut* pOld = g_pWaveOut;
  // Null selects the built-in device, so WaveOut() can dereference unchecked. The swap closes
  // nothing: handles opened on the old device still belong to it.
  g_pWaveOut = pWaveOut ? pWaveOut : &g_NoWaveOut;
  return pOld;
}
