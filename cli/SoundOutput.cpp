/*
 * Writes frames as a sound file to a path, an open writer or standard output. IsWindowProgramRoute
 * makes the main choice: a mono 16-bit WAV of limited length is gathered in a WaveSignal and
 * written by it, and the rest goes to SoundFileWriter with the layout from LayoutOf.
 * SoundFileWriter works directly on a regular file; for other targets WriteSpooled makes the file
 * in a temporary one and copies it on. WriteSound owns the safe writer and commits it, while
 * WriteSoundTo leaves both to its caller.
 */
#include "cli/SoundOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "cli/CannotCreate.h"
#include "cli/QuietRun.h"
#include "cli/SoundFiles.h"
#include "platform/SafeFileWriter.h"
#include "platform/TMessages.h"
#include "signal/WaveSignal.h"
#include "soundfile/SoundFileWriter.h"

namespace {

constexpr int kPieceFrames = 1 << 16;
// The most samples the window's writer puts in one RIFF file; a longer WAV goes to RF64.
constexpr std::int64_t kMaxWindowProgramWavSamples = (0xFFFFFFFFLL - 36) / 2;

// A temporary file without a name (removed by the system when closed), for outputs that cannot seek.
int OpenSpool() {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  const std::string sDir = ec ? std::string("/tmp") : dir.string();
  // O_TMPFILE makes a file that never has a name, but not every file system supports it, hence the
  // mkstemp fallback.
  int iFd = open(sDir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (iFd >= 0) return iFd;
  std::string sTemplate = sDir + "/tamborel-cli-out-XXXXXX";
  iFd = mkstemp(sTemplate.data());
  // Unlinked while still open: the name goes at once, and the data lasts until the descriptor is
  // closed.
  if (iFd >= 0) unlink(sTemplate.c_str());
  return iFd;
}

// libsndfile's file made in a spool, then copied through fnPut.
bool WriteSpooled(const SoundFileLayout& layout, FrameSource& frames, const std::function<bool(const void*, std::size_t)>& fnPut,
                  std::string& sReason) {
  const int iFd = OpenSpool();
  if (iFd < 0) {
    sReason = "no temporary file";
    return false;
  }
  // Writing leaves the offset somewhere in the file, so it is set back to the start before the
  // copying.
  bool bOk = SoundFileWriter::Write(iFd, layout, frames, sReason) && lseek(iFd, 0, SEEK_SET) == 0;
  std::vector<char> buffer(1 << 20);
  while (bOk) {
    const ssize_t n = read(iFd, buffer.data(), buffer.size());
    // A signal interrupted the read before any data came; it is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Zero is the end of the file and means success; a negative count is a read error.
      bOk = n == 0;
      break;
    }
    bOk = fnPut(buffer.data(), static_cast<std::size_t>(n));
    if (!bOk) sReason = "write failed";
  }
  close(iFd);
  return bOk;
}

bool WriteToStdout(const void* pData, std::size_t nBytes) {
  const char* p = static_cast<const char*>(pData);
  // A pipe may take fewer bytes than offered, so the loop goes on from where the last write
  // stopped.
  while (nBytes > 0) {
    const ssize_t n = write(STDOUT_FILENO, p, nBytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    nBytes -= static_cast<std::size_t>(n);
  }
  return true;
}

bool IsWindowProgramRoute(const OutputChoice& choice, int nChannels, std::int64_t nFrames) {
  // The limit comes to 2147483629 samples, which still fits an int; FillWindowProgramSignal relies
  // on that when it narrows nFrames.
  return choice.sContainer == "wav" && choice.eDepth == SampleDepth::Pcm16 && nChannels == 1 &&
         nFrames <= kMaxWindowProgramWavSamples;
}

// The window's signal, filled with the frames' 16-bit samples for its writer.
void FillWindowProgramSignal(WaveSignal& signal, int iRate, std::int64_t nFrames, FrameSource& frames) {
  // The length is set first, as the loop below writes straight into the signal's own samples.
  signal.SetLength(static_cast<int>(nFrames));
  signal.SetMonoFormat(iRate);
  std::vector<std::int32_t> piece(kPieceFrames);
  for (std::int64_t i = 0; i < nFrames; i += kPieceFrames) {
    // The last piece may be shorter: 100000 frames are taken as 65536 and then 34464.
    const int n = static_cast<int>(nFrames - i < kPieceFrames ? nFrames - i : kPieceFrames);
    frames.FillInt(i, n, piece.data());
    std::int16_t* p = signal.GetData(static_cast<int>(i));
    // The sample sits in the upper half of the 32-bit value: 0x12345678 gives 0x1234.
    for (int k = 0; k < n; ++k) p[k] = static_cast<std::int16_t>(piece[k] >> 16);
  }
}

SoundFileLayout LayoutOf(const OutputChoice& choice, int iRate, int nChannels, std::int64_t nFrames) {
  SoundFileLayout layout;
  layout.sContainer = choice.sContainer;
  layout.eDepth = choice.eDepth;
  layout.iRate = iRate;
  layout.nChannels = nChannels;
  layout.nFrames = nFrames;
  layout.uStreamSerial = choice.uStreamSerial;
  layout.pMetadata = choice.pMetadata;
  layout.nThreads = choice.nThreads;
  return layout;
}

bool WriteSoundToStdout(const OutputChoice& choice, int iRate, int nChannels, std::int64_t nFrames,
                        FrameSource& frames) {
  if (!StandardOutputIsOpen()) return false;
  if (IsWindowProgramRoute(choice, nChannels, nFrames)) {
    WaveSignal signal(nullptr);
    FillWindowProgramSignal(signal, iRate, nFrames, frames);
    return SaveSound("-", signal);
  }
  std::string sReason;
  // WriteToStdout bypasses stdio, so text still in its buffer has to go out first to keep the
  // order.
  std::fflush(stdout);
  if (WriteSpooled(LayoutOf(choice, iRate, nChannels, nFrames), frames, WriteToStdout, sReason)) return true;
  ReportCannotCreateStandardOutput(FileOutcome::Refused(sReason));
  return false;
}

}  // namespace

bool WriteSoundTo(SafeFileWriter& writer, const OutputChoice& choice, int iRate, int nChannels,
                  std::int64_t nFrames, FrameSource& frames, std::string& sReason) {
  if (IsWindowProgramRoute(choice, nChannels, nFrames)) {
    WaveSignal signal(nullptr);
    FillWindowProgramSignal(signal, iRate, nFrames, frames);
    // This route gives no reason: sReason stays as the caller passed it.
    return signal.SaveTo(writer);
  }
  const SoundFileLayout layout = LayoutOf(choice, iRate, nChannels, nFrames);
  struct stat st;
  // A pipe or a device is written in place and cannot seek: the file is made aside, then copied.
  if (fstat(writer.Descriptor(), &st) == 0 && S_ISREG(st.st_mode))
    return SoundFileWriter::Write(writer.Descriptor(), layout, frames, sReason);
  return WriteSpooled(layout, frames, [&writer](const void* p, std::size_t n) { return writer.Write(p, n); },
                      sReason);
}

bool WriteSound(const std::string& sOut, const OutputChoice& choice, int iRate, int nChannels, std::int64_t nFrames,
                FrameSource& frames) {
  if (sOut == "-") return WriteSoundToStdout(choice, iRate, nChannels, nFrames, frames);
  SafeFileWriter writer(sOut.c_str());
  std::string sReason;
  // A writer that did not open skips the writing, and Commit then supplies the outcome to report.
  if (writer.IsOpen() && !WriteSoundTo(writer, choice, iRate, nChannels, nFrames, frames, sReason))
    writer.Fail(sReason);  // unless the safe writer met a cause first
  const FileOutcome outcome = writer.Commit();
  if (!outcome) ReportCannotCreate(sOut, outcome.sCause);
  return outcome.bOk;
}

bool CheckSoundOutput(const std::string& sOut, const OutputChoice& choice, int iRate, int nChannels) {
  // The frame count is not known yet, so 0 stands in for it here and in the layout below. A mono
  // 16-bit WAV therefore passes without asking SoundFileWriter, even if its length later sends it
  // to libsndfile.
  if (IsWindowProgramRoute(choice, nChannels, 0)) return true;
  std::string sReason;
  if (SoundFileWriter::CanWrite(LayoutOf(choice, iRate, nChannels, 0), sReason)) return true;
  if (sOut == "-") ReportCannotCreateStandardOutput(FileOutcome::Refused(sReason));
  else ReportCannotCreate(sOut, sReason);
  return false;
}

void WarnClipped(std::int64_t nClipped) {
  if (nClipped != 0 && !IsQuietRun()) std::fprintf(stderr, "Warning: %lld samples clipped\n", static_cast<long long>(nClipped));
}
