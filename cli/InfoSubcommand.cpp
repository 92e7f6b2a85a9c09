/*
 * Prints the properties of one sound file as key=value lines on standard output. The WAV reader is
 * asked first and the general reader only when it declines; whichever takes the file fills the one
 * SoundFileInfo that Print writes out. A failure to read the file or to write the lines ends with
 * ecBadInput.
 */
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/CliArguments.h"
#include "cli/ExitCode.h"
#include "cli/SoundFiles.h"
#include "cli/Subcommands.h"
#include "cli/Usage.h"
#include "cli/SoundInput.h"
#include "platform/TMessages.h"
#include "signal/WaveFile.h"
#include "soundfile/SoundFileInfo.h"
#include "soundfile/SoundFileReader.h"

namespace {

constexpr const char* kUsage =
    "usage: tamborel-cli info IN\n"
    "\n"
    "Prints what the reader takes from the file, one key=value line each: samples (frames, of each\n"
    "channel), rate, seconds (at most 6 decimals), channels, bits (of PCM and float data), format (wav,\n"
    "flac, aiff, ogg, ...) and subtype (pcm16, pcm24, float32, vorbis, ...).\n"
    "\n"
    "  IN   a sound file; - for standard input\n"
    "\n"
    "Exit status: 0 done, 1 a file no reader takes, 2 usage.\n";

// Seconds with at most 6 decimals, trailing zeros dropped.
std::string Seconds(std::int64_t nFrames, int iRate) {
  char buffer[64];
  // Six decimals are printed first and trimmed after: 66150 frames at 44100 Hz give 1.500000, then
  // 1.5.
  std::snprintf(buffer, sizeof buffer, "%.6f", static_cast<double>(nFrames) / iRate);
  std::string s = buffer;
  while (!s.empty() && s.back() == '0') s.pop_back();
  // The loop above stops at the point, so zeros before it stay: 10.000000 becomes 10. and then 10.
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

void Print(const SoundFileInfo& info) {
  std::printf("samples=%lld\nrate=%d\nseconds=%s\nchannels=%d\n", static_cast<long long>(info.nFrames), info.iRate,
              Seconds(info.nFrames, info.iRate).c_str(), info.nChannels);
  // A count of 0 leaves the line out, as for codings that have no depth.
  if (info.nBits > 0) std::printf("bits=%d\n", info.nBits);
  std::printf("format=%s\nsubtype=%s\n", info.sFormat.c_str(), info.sSubtype.c_str());
}

}  // namespace

int RunInfo(int argc, char** argv, TConsoleMessages& messages) {
  CliArguments args({{"--help", false}}, argc, argv);
  if (args.IsValid() && args.Has("--help")) return ShowHelp(kUsage);
  if (args.Positional().size() != 1) args.Fail("one input file is needed (- for standard input)");
  args.RefuseEmptyInputName();
  if (!args.IsValid()) return UsageError("info", args.Error(), kUsage);

  // Checked before any reading, so that no work is done when the result has nowhere to go.
  if (!StandardOutputIsOpen()) return ecBadInput;

  // The reader itself decides: the sample count is what it keeps, whatever the header claims.
  SoundFileInfo info;
  const bool bOk = WithSoundFile(args.Positional()[0], messages, [&](const char* pszPath) {
    WaveFileInfo wave{};
    const FileOutcome waveReader = WaveReaderTakes(pszPath, &wave);
    // Kept for the message: when the second reader fails as well, ReportCannotLoad is given the
    // causes of both.
    const std::string& sWaveCause = waveReader.sCause;
    if (waveReader) {  // the frames Load would keep, from the header and the file's size
      info.nFrames = WaveFramesHeld(wave);
      info.iRate = static_cast<int>(wave.format.nSamplesPerSec);
      info.nChannels = wave.format.nChannels;
      info.nBits = wave.format.wBitsPerSample;
      info.sFormat = "wav";
      info.sSubtype = info.nBits == 8 ? "pcm8" : "pcm16";
      return true;
    }
    SoundFileReader::ReadFailure failure;
    if (SoundFileReader::ReadInfo(pszPath, info, failure)) return true;
    ReportCannotLoad(pszPath, failure, sWaveCause);
    return false;
  });
  if (!bOk) return ecBadInput;
  Print(info);
  // Clearing errno keeps a leftover value from being reported as the cause. The output is
  // buffered, so a full disk may show only at this flush, while ferror catches a write that failed
  // earlier, in Print.
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return ecOk;
  ReportCannotCreateStandardOutput(FileOutcome::FromErrno(errno));
  return ecBadInput;
}
