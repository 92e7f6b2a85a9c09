/*
 * Runs the create subcommand: reads the options over their defaults, generates one channel of
 * sound and writes it out. Usage errors gather in the argument object and are reported at a single
 * point, before any sound is generated; failures after that return the bad-input code. The output
 * choice then selects one of two paths, a WaveSignal saved by SaveSound or a Block of doubles
 * passed as frames to WriteSound. Both generate with the same parameters and seeding mode, after
 * the process has been seeded.
 */
#include <cstdint>
#include <string>

#include "block/Block.h"

#include "cli/CliArguments.h"
#include "cli/ExitCode.h"
#include "cli/OutputChoice.h"
#include "cli/ProcessSeed.h"
#include "cli/ShownText.h"
#include "cli/SoundFiles.h"
#include "cli/SoundOutput.h"
#include "cli/Subcommands.h"
#include "cli/TConsoleProgressBar.h"
#include "cli/Usage.h"
#include "platform/TMessages.h"
#include "signal/WaveSignal.h"
#include "soundfile/ResultFrames.h"
#include "source/CreateCommand.h"
#include "source/Generator.h"

namespace {

// Shown for --help and passed along with usage errors. The defaults it states are set separately
// in RunCreate, so a change to one needs the other.
constexpr const char* kUsage =
    "usage: tamborel-cli create -o OUT [--duration S] [--freq HZ] [--band HZ] [--seed N] [--rate HZ]\n"
    "           [--bits 16|24|32|float] [--format NAME]\n"
    "\n"
    "Generates a mono source sound at full scale, by default at 44100 samples per second and 16 bits, as\n"
    "the window's \"&Create\": band-pass noise, white noise (--freq 0) or a sine (--band 0).\n"
    "\n"
    "  -o OUT          the sound file to write, its format from the extension (.wav .flac .aiff .aif .ogg\n"
    "                  .opus .caf .au); - for standard output (WAV unless --format)\n"
    "  --duration S    seconds (default 10)\n"
    "  --freq HZ       centre frequency (default 1000)\n"
    "  --band HZ       bandwidth (default 400)\n"
    "  --seed N        seed of the random source, 0 to 4294967295 (default: a fresh one)\n"
    "  --rate HZ       samples per second, 1 to 1000000 (default 44100); the frequencies scale with it\n"
    "  --bits B        16, 24, 32 or float (default 16; FLAC takes 16 or 24, Ogg and Opus none)\n"
    "  --format NAME   wav, flac, aiff, ogg, opus, caf or au, whatever the extension\n"
    "\n"
    "Numbers use \".\" as the decimal separator. Exit status: 0 done, 1 bad input or a failed file, 2 usage.\n";

}  // namespace

int RunCreate(int argc, char** argv, TConsoleMessages&) {
  CliArguments args({{"-o", true}, {"--duration", true}, {"--freq", true}, {"--band", true}, {"--seed", true},
                     {"--rate", true}, {"--bits", true}, {"--format", true}, {"--help", false}},
                    argc, argv);
  // Tested before the required -o, so --help works alone. An unknown option on the same line still
  // wins, since the arguments are then no longer valid.
  if (args.IsValid() && args.Has("--help")) return ShowHelp(kUsage);

  // The window's remembered values, read as its Model dialog reads them: single precision, then double.
  float fDuration = 10, fFreq = 1000, fBand = 400;
  // The checks from here on run without looking at their results: the first error stays recorded
  // and is reported below.
  if (!args.Positional().empty()) args.Fail("unexpected word " + ShownName(args.Positional()[0]));
  if (!args.Has("-o")) args.Fail("-o OUT.wav is needed");
  args.RefuseEmptyFileNames({"-o"});
  args.Number("--duration", fDuration);
  args.Number("--freq", fFreq);
  args.Number("--band", fBand);
  std::int64_t iRate = 44100;
  args.Count("--rate", 1, 1000000, iRate);
  OutputChoice output;
  // Skipped once an error stands, so a missing or empty -o never gets as far as choosing a format.
  if (args.IsValid() && args.Has("-o")) ReadOutputChoice(args, *args.Value("-o"), output);
  std::optional<std::uint32_t> seed;
  if (args.IsValid()) SeedProcess(args, seed);
  // An empty seed gives the serial of 0. When an earlier error skipped the seeding, that serial
  // goes unused, as the next line returns.
  output.uStreamSerial = StreamSerialOf(seed.value_or(0));
  // Past this point -o is present and not empty, which the dereference of its value below relies
  // on, and iRate lies within 1 to 1000000, so its later cast to int loses nothing.
  if (!args.IsValid()) return UsageError("create", args.Error(), kUsage);

  // Widening keeps the single-precision rounding: --duration 0.1 arrives here as about
  // 0.100000001, not as the double nearest to 0.1.
  const double dDuration = fDuration, dFreq = fFreq, dBand = fBand, dRate = static_cast<double>(iRate);
  // The rate takes part in this check, so it has to follow the reading of --rate; refusing here
  // comes before the progress bar and the generator.
  if (const std::string sRefusal = CreateCommand::RefuseDurationAt(dDuration, dRate); !sRefusal.empty()) {
    Messages().ErrorBox(sRefusal);
    return ecBadInput;
  }
  // May be null, in which case no label is set and the generator is handed the null pointer.
  TConsoleProgressBar* pBar = TConsoleProgressBar::ForStderr();
  if (pBar) pBar->SetLabel("create");
  const std::string& sOut = *args.Value("-o");
  if (output.IsWindowProgramWav()) {  // the window's sound and file
    WaveSignal signal(nullptr);
    const GeneratorResult eResult =
        CreateCommand::Fill(signal, dDuration, dFreq, dBand, pBar, GeneratorSeeding::ContinueSequence, dRate);
    if (eResult != GeneratorResult::Ok) {
      Messages().ErrorBox(GeneratorMessage(eResult));
      return ecBadInput;
    }
    return SaveSound(sOut, signal) ? ecOk : ecBadInput;
  }
  Block block;
  const GeneratorResult eResult =
      CreateCommand::Generate(block, dDuration, dFreq, dBand, pBar, GeneratorSeeding::ContinueSequence, dRate);
  if (eResult != GeneratorResult::Ok) {
    Messages().ErrorBox(GeneratorMessage(eResult));
    return ecBadInput;
  }
  // The block at full scale (a silent block stays silent), from its doubles.
  ResultFrames<double> frames({block.Data()}, block.GetSize(), output, 0);
  // With one channel, the block's size is also its number of frames. The frames were built from
  // the block's data pointer, so leave the block unresized until the write has returned.
  return WriteSound(sOut, output, static_cast<int>(iRate), 1, block.GetSize(), frames) ? ecOk : ecBadInput;
}
