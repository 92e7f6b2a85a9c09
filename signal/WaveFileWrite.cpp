/*
 * Turns the sound into WAV bytes once, in WriteWave, and sends them to either of two destinations
 * through a small callback. Save opens a SafeFileWriter, fills it through SaveTo, and lets Commit
 * decide the outcome and the message. WriteTo sends the same bytes to an open stream and leaves
 * reporting to its caller.
 */
#include <bit>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "platform/SafeFileWriter.h"
#include "platform/TMessages.h"
#include "signal/WaveFile.h"
#include "signal/WaveSignal.h"

namespace {

// 262144 samples make pieces of 524288 bytes.
constexpr int kPieceSamples = 1 << 18;  // samples per write
// The RIFF size field (data size + 36) must fit its 32 bits.
constexpr long long kMaxSamples = (0xFFFFFFFFLL - 36) / 2;

// Header and samples through fnPut(bytes, count), which returns false on an error.
bool WriteWave(const WAVEFORMATEX& format, const std::int16_t* pSamples, int nSamples,
               const std::function<bool(const void*, std::size_t)>& fnPut) {
  // The limit is 2147483629, slightly below the largest int, so a sample count can exceed it.
  if (nSamples > kMaxSamples) return false;
  unsigned char header[kWaveHeaderSize];
  BuildWaveHeader(format, nSamples, header);
  if (!fnPut(header, sizeof header)) return false;
  // i is 64 bits wide because adding a piece near the largest int would overflow 32 bits.
  for (long long i = 0; i < nSamples; i += kPieceSamples) {
    const int n = static_cast<int>(nSamples - i < kPieceSamples ? nSamples - i : kPieceSamples);
    if constexpr (std::endian::native == std::endian::little) {
      if (!fnPut(pSamples + i, 2 * static_cast<std::size_t>(n))) return false;
    } else {
      // WAV samples are little-endian, so a big-endian machine swaps them piece by piece: 0x1234
      // is stored as 0x34, 0x12. The buffer is static to keep half a megabyte off the stack.
      static unsigned char piece[2 * kPieceSamples];
      for (int k = 0; k < n; ++k) {
        const std::uint16_t v = static_cast<std::uint16_t>(pSamples[i + k]);
        piece[2 * k] = static_cast<unsigned char>(v);
        piece[2 * k + 1] = static_cast<unsigned char>(v >> 8);
      }
      if (!fnPut(piece, 2 * static_cast<std::size_t>(n))) return false;
    }
  }
  return true;
}

}  // namespace

bool WaveSignal::Save(const char* pszFileName) {
  SafeFileWriter writer(pszFileName);
  if (writer.IsOpen() && !SaveTo(writer)) writer.Fail("");  // unless the writer met a cause first
  // Commit runs on every path, including a writer that never opened, since its outcome carries the
  // cause shown to the user.
  const FileOutcome outcome = writer.Commit();
  if (!outcome) Messages().FileErrorBox("Can not create ", pszFileName ? pszFileName : "", outcome.sCause);
  return outcome.bOk;
}

bool WaveSignal::SaveTo(SafeFileWriter& writer) const {
  // WriteWave has the same limit but only returns false; testing here first gives the user a
  // cause.
  if (m_nSamples > kMaxSamples) {
    writer.Fail("too many samples for a WAV file");
    return false;
  }
  return WriteWave(m_Format, m_pSamples, m_nSamples,
                   [&writer](const void* p, std::size_t n) { return writer.Write(p, n); });
}

bool WaveSignal::WriteTo(std::ostream& os) const {
  const bool bOk = WriteWave(m_Format, m_pSamples, m_nSamples, [&os](const void* p, std::size_t n) {
    os.write(static_cast<const char*>(p), static_cast<std::streamsize>(n));
    return static_cast<bool>(os);
  });
  // Bytes may still sit in the stream's buffer, so a full disk or closed pipe might show only at
  // the flush.
  return bOk && static_cast<bool>(os.flush());
}
