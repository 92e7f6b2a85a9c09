#include <string>

#include "cli/CliArguments.h"
#include "cli/ExitCode.h"
#include "cli/ProcessSeed.h"
#include "cli/SoundFiles.h"
#include "cli/Subcommands.h"
#include "cli/TConsoleProgressBar.h"
#include "cli/Usage.h"
#include "platform/TMessages.h"
#include "signal/WaveSignal.h"
#include "source/CreateCommand.h"
#include "source/Generator.h"

namespace {

constexpr const char* kUsage =
    "usage: tamborel-cli create -o OUT.wav [--duration S] [--freq HZ] [--band HZ] [--seed N]\n"
    "\n"
    "Generates a source sound at 44100 samples per second, 16-bit mono, as the window's \"&Create\":\n"
    "band-pass noise, white noise (--freq 0) or a sine (--band 0).\n"
    "\n"
    "  -o OUT.wav      the sound file to write; - for standard output\n"
    "  --duration S    seconds (default 10)\n"
    "  --freq HZ       centre frequency (default 1000)\n"
    "  --band HZ       bandwidth (default 400)\n"
    "  --seed N        seed of the random source, 0 to 4294967295 (default: a fresh one)\n"
    "\n"
    "Numbers use \".\" as the decimal separator. Exit status: 0 done, 1 bad input or a failed file, 2 usage.\n";

}  // namespace

int RunCreate(int argc, char** argv, TConsoleMessages&) {
  CliArguments args({{"-o", true}, {"--duration", true}, {"--freq", true}, {"--band", true}, {"--seed", true},
                     {"--help", false}},
                    argc, argv);
  if (args.IsValid() && args.Has("--help")) return ShowHelp(kUsage);

  // The window's remembered values, read as its Model dialog reads them: single precision, then double.
  float fDuration = 10, fFreq = 1000, fBand = 400;
  if (!args.Positional().empty()) args.Fail("unexpected word " + args.Positional()[0]);
  if (!args.Has("-o")) args.Fail("-o OUT.wav is needed");
  args.Number("--duration", fDuration);
  args.Number("--freq", fFreq);
  args.Number("--band", fBand);
  if (args.IsValid()) SeedProcess(args);
  if (!args.IsValid()) return UsageError("create", args.Error(), kUsage);

  const double dDuration = fDuration, dFreq = fFreq, dBand = fBand;
  if (const char* pszRefusal = CreateCommand::RefuseDuration(dDuration)) {
    Messages().ErrorBox(pszRefusal);
    return ecBadInput;
  }
  WaveSignal signal(nullptr);
  TConsoleProgressBar* pBar = TConsoleProgressBar::ForStderr();
  if (pBar) pBar->SetLabel("create");
  const GeneratorResult eResult =
      CreateCommand::Fill(signal, dDuration, dFreq, dBand, pBar, GeneratorSeeding::ContinueSequence);
  if (eResult != GeneratorResult::Ok) {
    Messages().ErrorBox(GeneratorMessage(eResult));
    return ecBadInput;
  }
  return SaveSound(*args.Value("-o"), signal) ? ecOk : ecBadInput;
}
