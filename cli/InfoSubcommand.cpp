#include <charconv>
#include <cstdio>
#include <string>

#include "cli/CliArguments.h"
#include "cli/ExitCode.h"
#include "cli/SoundFiles.h"
#include "cli/Subcommands.h"
#include "cli/Usage.h"
#include "signal/WaveFile.h"
#include "signal/WaveSignal.h"

namespace {

constexpr const char* kUsage =
    "usage: tamborel-cli info IN.wav\n"
    "\n"
    "Prints what the WAV reader takes from the file, one key=value line each: samples (of the channel\n"
    "kept), rate, seconds, channels and bits of the file.\n"
    "\n"
    "  IN.wav   - for standard input\n"
    "\n"
    "Exit status: 0 done, 1 a file the reader does not take, 2 usage.\n";

// Shortest text that reads back as the same double.
std::string Shortest(double dValue) {
  char buffer[64];
  const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, dValue);
  return ec == std::errc() ? std::string(buffer, ptr) : std::string("?");
}

}  // namespace

int RunInfo(int argc, char** argv, TConsoleMessages& messages) {
  CliArguments args({{"--help", false}}, argc, argv);
  if (args.IsValid() && args.Has("--help")) return ShowHelp(kUsage);
  if (args.Positional().size() != 1) args.Fail("one input file is needed (- for standard input)");
  if (!args.IsValid()) return UsageError("info", args.Error(), kUsage);

  // The reader itself decides: the sample count is what it keeps, whatever the header claims.
  WaveSignal signal(nullptr);
  WaveFileInfo info{};
  const bool bOk = WithSoundFile(args.Positional()[0], messages, [&](const char* pszPath) {
    return signal.Load(pszPath) && ReadWaveInfo(pszPath, &info);
  });
  if (!bOk) return ecBadInput;
  const int nSamples = signal.GetLength();
  const int iRate = signal.GetSampleRate();
  std::printf("samples=%d\nrate=%d\nseconds=%s\nchannels=%u\nbits=%u\n", nSamples, iRate,
              Shortest(static_cast<double>(nSamples) / iRate).c_str(), info.format.nChannels,
              info.format.wBitsPerSample);
  return ecOk;
}
