#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliArguments.h"
#include "cli/ExitCode.h"
#include "cli/KindName.h"
#include "cli/MusicalTime.h"
#include "cli/PresetOptions.h"
#include "cli/ProcessSeed.h"
#include "cli/SameFile.h"
#include "cli/SoundFiles.h"
#include "cli/Subcommands.h"
#include "cli/TConsoleChannelChoice.h"
#include "cli/TConsoleProgressBar.h"
#include "cli/Usage.h"
#include "platform/TMessages.h"
#include "rhythm/EnvelopeShapes.h"
#include "rhythm/RhythmCommand.h"
#include "rhythm/SeamlessCo.h"
#include "rhythm/TestPattern.h"
#include "signal/WaveSignal.h"

namespace {

constexpr const char* kUsage =
    "usage: tamborel-cli rhythm IN.wav -o OUT.wav [--period S | --bpm B [--note N]] [--max-delay MS]\n"
    "           [--time-dev PCT] [--magn-dev PCT] [--kind NAME]\n"
    "           [--envelope FILE.env | --test-envelope | --shape NAME] [--mod-freq HZ] [--mod-band HZ]\n"
    "           [--channel left|right] [--passes K] [--seed N] [--threads N] [--save-envelope FILE.env]\n"
    "           [--preset FILE.json] [--write-preset FILE.json]\n"
    "\n"
    "Imposes the rhythm envelope on the sound period by period, as the window's \"&Rhythm\", and writes\n"
    "the result as 16-bit mono.\n"
    "\n"
    "  IN.wav                  8- or 16-bit PCM; - for standard input\n"
    "  -o OUT.wav              the sound file to write; - for standard output\n"
    "  --period S              rhythm period in seconds (default 1)\n"
    "  --bpm B                 the period from a tempo instead: (240 / B) x the --note value seconds\n"
    "  --note N                1, 1/2, 1/4, 1/8, 1/16 or 1/32, then t for a triplet (x 2/3) or . dotted\n"
    "                          (x 3/2): 1/8t, 1/4. (default 1/4; only with --bpm)\n"
    "  --max-delay MS          maximum delay in milliseconds (default 100)\n"
    "  --time-dev PCT          random time deviation in percent (default 10)\n"
    "  --magn-dev PCT          random magnitude deviation in percent (default 10)\n"
    "  --kind NAME             Amplitude, Detonation, Amp+Det, Distortion, Frequency, Amp+Freq (any\n"
    "                          letter case) or 0 to 5 (default Amp+Det)\n"
    "  --envelope FILE.env     bring an envelope file onto the envelope (normalised and resampled)\n"
    "  --test-envelope         the \"Test\" pattern (default: the window's flat starting envelope, 0.5)\n"
    "  --shape NAME            a built-in envelope: flat, test, sine, triangle, saw-up, saw-down, square,\n"
    "                          pulse or decay\n"
    "  --mod-freq HZ           modulator centre frequency, Frequency kinds (default 100)\n"
    "  --mod-band HZ           modulator bandwidth (default 40; 0 gives a sine)\n"
    "  --channel left|right    the channel kept from a two-channel file (default left)\n"
    "  --passes K              run the pass K times on its own result (default 1)\n"
    "  --seed N                seed of the random source, 0 to 4294967295 (default: a fresh one)\n"
    "  --threads N             worker threads, 1 to 256; the result is the same for every N (default:\n"
    "                          all cores)\n"
    "  --save-envelope FILE    write the envelope after the last pass, seam included\n"
    "  --preset FILE.json      start from a preset's settings, its seed included; the options given\n"
    "                          beside it override them\n"
    "  --write-preset FILE.json  write every setting this run used, the seed included, as a preset that\n"
    "                          makes the same output again from the same input\n"
    "\n"
    "Numbers use \".\" as the decimal separator. Exit status: 0 done, 1 bad input or a failed file, 2 usage.\n";

constexpr int kMaxThreads = 256;  // each worker holds its own scratch slices

int DefaultThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : (n > kMaxThreads ? kMaxThreads : static_cast<int>(n));
}

}  // namespace

int RunRhythm(int argc, char** argv, TConsoleMessages& messages) {
  CliArguments args({{"-o", true},          {"--period", true},   {"--max-delay", true},
                     {"--time-dev", true},  {"--magn-dev", true}, {"--kind", true},
                     {"--envelope", true},  {"--test-envelope", false}, {"--mod-freq", true},
                     {"--mod-band", true},  {"--channel", true},  {"--passes", true},
                     {"--seed", true},      {"--threads", true},  {"--save-envelope", true},
                     {"--bpm", true},       {"--note", true},     {"--shape", true},
                     {"--preset", true},    {"--write-preset", true},
                     {"--help", false}},
                    argc, argv);
  if (args.IsValid() && args.Has("--help")) return ShowHelp(kUsage);

  // The window's fields at start, held as it holds them (single precision), or a preset's values; the
  // modulator settings are the Model dialog's doubles, widened from its single-precision reading.
  RhythmSettings settings;
  if (!ReadPresetOption(args, settings)) return ecBadInput;
  RhythmCommandInput input = settings.input;
  input.iThreads = DefaultThreads();
  float fModFreq = settings.fModFreq, fModBand = settings.fModBand;
  int iChannel = ChannelIndex(settings.sChannel);
  std::int64_t iPasses = settings.iPasses, iThreads = input.iThreads;

  if (args.Positional().size() != 1) args.Fail("one input file is needed (- for standard input)");
  if (!args.Has("-o")) args.Fail("-o OUT.wav is needed");
  args.Number("--period", input.fPeriod);
  const MusicalTimeResult eTime = ReadMusicalTime(args, input.fPeriod);
  args.Number("--max-delay", input.fMaxDelayMs);
  args.Number("--time-dev", input.fTimeDevPct);
  args.Number("--magn-dev", input.fMagnDevPct);
  if (const std::string* pKind = args.Value("--kind")) {
    input.iKind = KindFromName(*pKind);
    if (input.iKind < 0) args.Fail("--kind: unknown kind \"" + *pKind + "\"");
  }
  std::vector<std::string> envelopeOptions;
  for (const char* pszOption : {"--envelope", "--test-envelope", "--shape"})
    if (args.Has(pszOption)) envelopeOptions.push_back(pszOption);
  if (envelopeOptions.size() > 1)
    args.Fail(envelopeOptions[0] + " and " + envelopeOptions[1] + " exclude each other");
  EnvelopeShape eShape = EnvelopeShape::Flat;
  if (const std::string* pShape = args.Value("--shape"); pShape && !EnvelopeShapeFromName(*pShape, eShape))
    args.Fail("--shape: unknown shape \"" + *pShape + "\"");
  args.Number("--mod-freq", fModFreq);
  args.Number("--mod-band", fModBand);
  if (const std::string* pChannel = args.Value("--channel")) {
    settings.sChannel = *pChannel;
    iChannel = ChannelIndex(*pChannel);
    if (iChannel < 0) args.Fail("--channel: \"" + *pChannel + "\" is neither left nor right");
  }
  args.Count("--passes", 1, kMaxPasses, iPasses);
  args.Count("--threads", 1, kMaxThreads, iThreads);
  if (const std::string* pFile = args.Value("--save-envelope"); pFile && (pFile->empty() || *pFile == "-"))
    args.Fail("--save-envelope needs a file name");
  if (const std::string *pOut = args.Value("-o"), *pEnvelope = args.Value("--save-envelope");
      pOut && pEnvelope && IsSameFile(*pOut, *pEnvelope))
    args.Fail("the sound and the envelope cannot go to the same file");
  CheckWritePresetOption(args);
  if (args.IsValid()) SeedProcess(args, settings.seed);
  if (!args.IsValid()) return UsageError("rhythm", args.Error(), kUsage);
  if (eTime == MusicalTimeResult::WrongBpm) {
    Messages().ShowMessage("Wrong BPM value.");
    return ecBadInput;
  }
  input.iThreads = static_cast<int>(iThreads);

  // The window's starting envelope: 369 editable points (the strip's width) and the seam; a preset's
  // unless an envelope option replaces it.
  SeamlessCo envelope(kEnvelopePoints, 0.5);
  if (envelopeOptions.empty() && !settings.envelope.empty())
    std::copy(settings.envelope.begin(), settings.envelope.end(), envelope.Data());
  if (args.Has("--test-envelope")) SetTestPattern(envelope);
  if (args.Has("--shape")) SetEnvelopeShape(envelope, eShape);
  if (const std::string* pFile = args.Value("--envelope")) {
    if (!envelope.Import(pFile->c_str())) {
      Messages().ErrorBox("Can not import " + *pFile + " (no block file, or its values are flat or not finite)");
      return ecBadInput;
    }
  }

  // What this run uses, for --write-preset: the passes go on to move the seam.
  settings.input = input;
  settings.fModFreq = fModFreq;
  settings.fModBand = fModBand;
  settings.iPasses = iPasses;
  settings.envelope.assign(envelope.Data(), envelope.Data() + envelope.GetSize());

  TConsoleChannelChoice channelChoice(iChannel);
  WaveSignal signal(nullptr);
  if (!LoadSound(args.Positional()[0], messages, signal)) return ecBadInput;

  double dModFreq = fModFreq, dModBand = fModBand;
  // The Model dialog's place: its values are already the options', so the answer is always OK.
  const AskModulator answerFromOptions = [](double&, double&) { return true; };
  TConsoleProgressBar* pBar = TConsoleProgressBar::ForStderr();
  for (std::int64_t k = 1; k <= iPasses; ++k) {
    if (pBar) pBar->SetLabel("rhythm " + std::to_string(k) + "/" + std::to_string(iPasses));
    const RhythmOutcome eOutcome = RhythmCommand::Run(&signal, input, envelope, dModFreq, dModBand,
                                                      answerFromOptions, pBar, GeneratorSeeding::ContinueSequence);
    if (eOutcome == RhythmOutcome::Silent) {
      Messages().ShowMessage("Pass " + std::to_string(k) + ": the result is all zeros; the sound is left as it was.");
    } else if (eOutcome == RhythmOutcome::NotFinite) {
      Messages().ErrorBox("the result is not finite (NaN or infinity); nothing was written.");
      return ecBadInput;
    } else if (eOutcome != RhythmOutcome::Done) {
      return ecBadInput;  // the command has shown why
    }
  }

  if (!SaveSound(*args.Value("-o"), signal)) return ecBadInput;
  if (const std::string* pFile = args.Value("--save-envelope")) {
    if (!envelope.Save(pFile->c_str())) {
      Messages().ErrorBox("Can not create " + *pFile);
      return ecBadInput;
    }
  }
  return WritePresetOption(args, settings) ? ecOk : ecBadInput;
}
