#pragma once

#include <cstdint>
#include <iosfwd>

#include "platform/TWaveOut.h"
#include "signal/TSignalBase.h"
#include "signal/WaveFormat.h"

class Block;
class SafeFileWriter;
struct TRect;

// The current sound: mono signed 16-bit samples and the format record that describes them. The sampling
// rate lives only in m_Format.nSamplesPerSec. A signal that was never filled holds mono 16-bit PCM at
// 44100 Hz, so that saving, playing or modulating it always sees a valid rate.
//
// Between Play and Stop the output device reads m_pSamples, m_Format and m_Header: a playing signal must
// be stopped before it is resized, reloaded or destroyed.
class WaveSignal : public TSignalBase {
 public:
  explicit WaveSignal(TCanvas* canvas);
  ~WaveSignal() override;

  // Waveform, or the placeholder when there are no samples (WaveSignalDraw.cpp).
  void Draw(TCanvas* canvas = 0) override;
  // WAV reader (WaveFileRead.cpp): 8- or 16-bit integer PCM of any channel count whose frame is at most
  // 4 bytes, one channel kept. Failures are shown ("Can not load ", "Strange kind of data!") and leave
  // the signal unchanged.
  bool Load(const char* pszFileName) override;
  // WAV writer (WaveFileWrite.cpp): 44-byte header and 16-bit mono samples, through a temporary file
  // that replaces the target only once complete. A failure shows "Can not create " and leaves any
  // existing file as it was.
  bool Save(const char* pszFileName) override;
  // Sample count and duration as the control's hint (WaveSignalDraw.cpp).
  void ShowInfo(TControl* control, int reserved) override;
  // Frees the old samples and allocates nSamples zeros; the format is not changed.
  virtual void SetLength(int nSamples);

  // The same bytes as Save into a writer that the caller finishes and commits. No message.
  bool SaveTo(SafeFileWriter& writer) const;
  // The same bytes as Save, written to a stream that is already open (standard output). No message:
  // the caller reports a false result.
  bool WriteTo(std::ostream& os) const;

  int GetLength() const { return m_nSamples; }
  int GetSampleRate() const { return static_cast<int>(m_Format.nSamplesPerSec); }
  std::int16_t* GetData(int index) { return m_pSamples + index; }
  const WAVEFORMATEX& GetFormat() const { return m_Format; }
  HWAVEOUT GetWaveOut() const { return m_hWaveOut; }  // the open play, null while idle

  void SetMonoFormat(int rate);
  // Peak-normalised conversions into the existing m_nSamples samples: the peak becomes 32767, values are
  // truncated toward zero. Both set the format for rate first. They return false, leaving the samples
  // as they were, for an input whose peak is 0 or that holds a NaN or an infinity.
  bool SetFromBlock(Block& block, int rate);          // index wraps modulo the block's size
  // Reads m_nSamples values; a long sound is scanned and converted in parts on up to nThreads threads,
  // to the same samples.
  bool SetFromFloats(const float* values, int rate, int nThreads = 1);

  // Playback (WaveSignalPlay.cpp). Play is PlayFrom(hWindow, 0, false): the whole signal, once.
  bool Play(void* hWindow);
  // The samples from iFirst to the end (a start beyond the end plays from 0), over and over until Stop
  // when bLoop is set, each pass straight after the last.
  bool PlayFrom(void* hWindow, int iFirst, bool bLoop);
  int PlayFirst() const { return m_iPlayFirst; }  // where the open play started
  bool PlayLooped() const { return (m_Header.dwFlags & WHDR_BEGINLOOP) != 0; }
  // The play under way ends with its pass; false when the device refuses.
  bool EndLoop();
  void Stop();
  static bool CheckResult(MMRESULT result);

  // The waveform over rect (WaveSignalDraw.cpp).
  void DrawSamples(TCanvas* canvas, const TRect& rect);
  // The same drawing of the nCount samples from iFirst (clipped to the signal) over rect: the whole
  // signal drawn this way is DrawSamples.
  void DrawRange(TCanvas* canvas, const TRect& rect, int iFirst, int nCount);

 protected:
  std::int16_t* m_pSamples;  // owned, exactly m_nSamples values; null until the first fill
  std::int32_t m_nSamples;
  bool m_bPlaying;
  WAVEFORMATEX m_Format;
  HWAVEOUT m_hWaveOut;
  WAVEHDR m_Header;
  int m_iPlayFirst = 0;
};
