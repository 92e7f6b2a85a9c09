#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliArguments.h"
#include "cli/ExitCode.h"
#include "cli/KindName.h"
#include "cli/MusicalTime.h"
#include "cli/PresetOptions.h"
#include "cli/OutputChoice.h"
#include "cli/EnvelopeFiles.h"
#include "cli/ProcessSeed.h"
#include "cli/ResultFrames.h"
#include "cli/SameFile.h"
#include "cli/ShownText.h"
#include "cli/SoundFiles.h"
#include "cli/SoundInput.h"
#include "cli/SoundOutput.h"
#include "cli/Subcommands.h"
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
    "usage: tamborel-cli rhythm IN -o OUT [--period S | --bpm B [--note N]] [--max-delay MS]\n"
    "           [--time-dev PCT] [--magn-dev PCT] [--kind NAME]\n"
    "           [--envelope FILE.env | --test-envelope | --shape NAME] [--mod-freq HZ] [--mod-band HZ]\n"
    "           [--channel all|each|left|right|N] [--passes K] [--seed N] [--threads N]\n"
    "           [--save-envelope FILE.env] [--preset FILE.json] [--write-preset FILE.json]\n"
    "           [--format NAME] [--bits 16|24|32|float] [--normalize peak|off] [--dither]\n"
    "\n"
    "Imposes the rhythm envelope on the sound period by period, as the window's \"&Rhythm\", and writes\n"
    "the result, by default as 16 bits at full scale with the input's channels.\n"
    "\n"
    "  IN                      a sound file: WAV, RF64, W64, AIFF, FLAC, Ogg Vorbis or Opus, MP3, CAF, AU\n"
    "                          and whatever else libsndfile reads; - for standard input\n"
    "  -o OUT                  the sound file to write, its format from the extension (.wav .flac .aiff\n"
    "                          .aif .ogg .opus .caf .au); - for standard output (WAV unless --format)\n"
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
    "  --channel WHICH         of a file with two or more channels: all (default) keeps every channel\n"
    "                          under one rhythm; each gives every channel a rhythm of its own; left,\n"
    "                          right or N (counted from 1) keeps that channel alone\n"
    "  --passes K              run the pass K times on its own result (default 1): 16-bit between the\n"
    "                          passes for 8/16-bit WAV input as in the window, full resolution otherwise\n"
    "                          and with --normalize off\n"
    "  --seed N                seed of the random source, 0 to 4294967295 (default: a fresh one)\n"
    "  --threads N             threads to use, 1 to 256; the result is the same for every N (default:\n"
    "                          all cores)\n"
    "  --save-envelope FILE    write the envelope after the last pass, seam included\n"
    "  --preset FILE.json      start from a preset's settings, its seed included; the options given\n"
    "                          beside it override them\n"
    "  --write-preset FILE.json  write every setting this run used, the seed included, as a preset that\n"
    "                          makes the same output again from the same input\n"
    "  --format NAME           wav, flac, aiff, ogg, opus, caf or au, whatever the extension\n"
    "  --bits 16|24|32|float   the depth written (default 16; FLAC takes 16 or 24, Ogg and Opus none)\n"
    "  --normalize peak|off    peak (default): the largest magnitude to full scale; off: the level the\n"
    "                          result has, 32768 being the input's full scale (clipped samples counted)\n"
    "  --dither                triangular dither of 1 LSB before rounding to an integer depth (seeded\n"
    "                          from --seed, without touching the rhythm's draws); else truncation\n"
    "\n"
    "Numbers use \".\" as the decimal separator. Exit status: 0 done, 1 bad input or a failed file, 2 usage.\n";

constexpr int kMaxThreads = 256;  // each worker holds its own scratch slices

template <class T>
std::vector<const T*> Pointers(const std::vector<std::vector<T>>& channels) {
  std::vector<const T*> p;
  for (const std::vector<T>& channel : channels) p.push_back(channel.data());
  return p;
}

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
                     {"--format", true},    {"--bits", true},     {"--normalize", true},
                     {"--dither", false},   {"--help", false}},
                    argc, argv);
  if (args.IsValid() && args.Has("--help")) return ShowHelp(kUsage);
  args.RefuseEmptyInputName();
  args.RefuseEmptyFileNames({"-o", "--envelope", "--preset"});

  // The window's fields at start, held as it holds them (single precision), or a preset's values; the
  // modulator settings are the Model dialog's doubles, widened from its single-precision reading.
  RhythmSettings settings;
  if (!ReadPresetOption(args, settings)) return ecBadInput;
  RhythmCommandInput input = settings.input;
  input.iThreads = DefaultThreads();
  float fModFreq = settings.fModFreq, fModBand = settings.fModBand;
  OutputChoice output;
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
    if (input.iKind < 0) args.Fail("--kind: unknown kind " + QuotedText(*pKind));
  }
  std::vector<std::string> envelopeOptions;
  for (const char* pszOption : {"--envelope", "--test-envelope", "--shape"})
    if (args.Has(pszOption)) envelopeOptions.push_back(pszOption);
  if (envelopeOptions.size() > 1)
    args.Fail(envelopeOptions[0] + " and " + envelopeOptions[1] + " exclude each other");
  EnvelopeShape eShape = EnvelopeShape::Flat;
  if (const std::string* pShape = args.Value("--shape"); pShape && !EnvelopeShapeFromName(*pShape, eShape))
    args.Fail("--shape: unknown shape " + QuotedText(*pShape));
  args.Number("--mod-freq", fModFreq);
  args.Number("--mod-band", fModBand);
  if (const std::string* pChannel = args.Value("--channel")) {
    settings.sChannel = *pChannel;
    ChannelRequest request;
    if (!ChannelRequestFromWord(*pChannel, request))
      args.Fail("--channel: " + QuotedText(*pChannel) + " is none of " + kChannelWords);
  }
  args.Count("--passes", 1, kMaxPasses, iPasses);
  args.Count("--threads", 1, kMaxThreads, iThreads);
  if (const std::string* pFile = args.Value("--save-envelope"); pFile && (pFile->empty() || *pFile == "-"))
    args.Fail("--save-envelope needs a file name");
  if (const std::string *pOut = args.Value("-o"), *pEnvelope = args.Value("--save-envelope");
      pOut && pEnvelope && IsSameFile(*pOut, *pEnvelope))
    args.Fail("the sound and the envelope cannot go to the same file");
  CheckWritePresetOption(args);
  if (args.IsValid() && args.Has("-o")) {
    ApplyOutputWords(settings.sBits, settings.sNormalize, settings.bDither, output);
    ReadOutputChoice(args, *args.Value("-o"), output);
  }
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
  if (const std::string* pFile = args.Value("--envelope"); pFile && !ImportEnvelope(*pFile, envelope))
    return ecBadInput;

  // What this run uses, for --write-preset: the passes go on to move the seam.
  settings.input = input;
  settings.fModFreq = fModFreq;
  settings.fModBand = fModBand;
  settings.iPasses = iPasses;
  settings.envelope.assign(envelope.Data(), envelope.Data() + envelope.GetSize());
  if (const std::string* pBits = args.Value("--bits")) settings.sBits = *pBits;
  if (const std::string* pNormalize = args.Value("--normalize")) settings.sNormalize = *pNormalize;
  if (args.Has("--dither")) settings.bDither = true;

  ChannelRequest channel;
  ChannelRequestFromWord(settings.sChannel, channel);
  InputSound sound;
  if (!LoadInputSound(args.Positional()[0], messages, channel, sound)) return ecBadInput;

  double dModFreq = fModFreq, dModBand = fModBand;
  // The Model dialog's place: its values are already the options', so the answer is always OK.
  const AskModulator answerFromOptions = [](double&, double&) { return true; };
  TConsoleProgressBar* pBar = TConsoleProgressBar::ForStderr();
  const auto silent = [](std::int64_t k) {
    Messages().ShowMessage("Pass " + std::to_string(k) + ": the result is all zeros; the sound is left as it was.");
  };
  const auto notFinite = [] { Messages().ErrorBox("the result is not finite (NaN or infinity); nothing was written."); };
  std::vector<std::vector<float>> result;  // the last pass's results at full resolution, when it gave some
  std::unique_ptr<ResultFrames<float>> pResultFrames;  // and their samples at the output's depth
  const std::uint64_t uDitherSeed = 0xD1B54A32D192ED03ull ^ settings.seed.value_or(0);
  for (std::int64_t k = 1; k <= iPasses; ++k) {
    if (pBar) pBar->SetLabel("rhythm " + std::to_string(k) + "/" + std::to_string(iPasses));
    // The window's pass on its 16-bit sound, as long as its 16-bit result is what is asked for.
    if (sound.pSignal && output.eNormalize == Normalize::Peak && (k < iPasses || output.IsWindowsWav())) {
      const RhythmOutcome eOutcome = RhythmCommand::Run(sound.pSignal.get(), input, envelope, dModFreq, dModBand,
                                                        answerFromOptions, pBar, GeneratorSeeding::ContinueSequence);
      if (eOutcome == RhythmOutcome::Silent) {
        silent(k);
      } else if (eOutcome == RhythmOutcome::NotFinite) {
        notFinite();
        return ecBadInput;
      } else if (eOutcome != RhythmOutcome::Done) {
        return ecBadInput;  // the command has shown why
      }
      continue;
    }
    if (sound.pSignal) {  // integer-valued doubles: the pass gives the 16-bit form's very bits
      sound.planar = PlanarFromSignal(*sound.pSignal);
      sound.pSignal.reset();
    }
    const int nChannels = sound.planar.Channels();
    const std::size_t nFrames = static_cast<std::size_t>(sound.planar.Frames());
    std::vector<std::vector<float>> out(nChannels, std::vector<float>(nFrames));
    std::vector<const double*> ppIn;
    std::vector<float*> ppOut;
    for (int ch = 0; ch < nChannels; ++ch) {
      ppIn.push_back(sound.planar.channels[ch].data());
      ppOut.push_back(out[ch].data());
    }
    const RhythmChannels channels{ppIn.data(), nChannels, sound.planar.Frames(),
                                  static_cast<double>(sound.planar.iRate),
                                  channel.eUse == ChannelUse::Each ? ChannelLink::Each : ChannelLink::All};
    const RhythmOutcome eOutcome = RhythmCommand::RunOnChannels(
        channels, input, envelope, dModFreq, dModBand, answerFromOptions, pBar, GeneratorSeeding::ContinueSequence,
        ppOut.data());
    if (eOutcome == RhythmOutcome::NotFinite) notFinite();
    if (eOutcome != RhythmOutcome::Done) return ecBadInput;
    auto pFrames = std::make_unique<ResultFrames<float>>(Pointers(out), static_cast<std::int64_t>(nFrames), output,
                                                         uDitherSeed);
    if (!pFrames->IsUsable()) {
      silent(k);
      result.clear();
    } else if (k == iPasses) {
      result = std::move(out);  // the arrays themselves move: pFrames still reads them
      pResultFrames = std::move(pFrames);
    } else {
      for (int ch = 0; ch < nChannels; ++ch)
        std::copy(out[ch].begin(), out[ch].end(), sound.planar.channels[ch].begin());
    }
  }

  const std::string& sOut = *args.Value("-o");
  bool bWritten = false;
  if (sound.pSignal) {
    bWritten = SaveSound(sOut, *sound.pSignal);
  } else if (!result.empty()) {
    bWritten = WriteSound(sOut, output, sound.planar.iRate, sound.planar.Channels(), sound.planar.Frames(),
                          *pResultFrames);
    if (bWritten) WarnClipped(pResultFrames->Clipped());
  } else {  // the last pass was silent: the sound as it was
    ResultFrames<double> frames(Pointers(sound.planar.channels), sound.planar.Frames(), output, uDitherSeed);
    bWritten = WriteSound(sOut, output, sound.planar.iRate, sound.planar.Channels(), sound.planar.Frames(), frames);
    if (bWritten) WarnClipped(frames.Clipped());
  }
  if (!bWritten) return ecBadInput;
  if (const std::string* pFile = args.Value("--save-envelope"); pFile && !SaveEnvelope(*pFile, envelope))
    return ecBadInput;
  return WritePresetOption(args, settings) ? ecOk : ecBadInput;
}
