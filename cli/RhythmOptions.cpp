/*
 * Turns the command line into a RhythmRun. A preset is laid over the defaults first, then each
 * reader changes only what its option names, so given options win over the preset. The readers
 * record usage errors in args and carry on, which is why each must cope with a command line
 * already known to be bad; the errors are told at one place near the end. Output choices and
 * seeding wait until the other words have passed, and the input and output names are copied last,
 * when they are known to be there.
 */
#include "cli/RhythmOptions.h"

#include <cstdint>
#include <string>
#include <vector>

#include "cli/CliArguments.h"
#include "cli/ExitCode.h"
#include "cli/LowerCase.h"
#include "cli/MusicalTime.h"
#include "cli/PresetOptions.h"
#include "cli/ProcessSeed.h"
#include "cli/QuietRun.h"
#include "cli/SameFile.h"
#include "cli/ShownText.h"
#include "cli/Usage.h"
#include "platform/TMessages.h"
#include "rhythm/RhythmKinds.h"
#include "rhythm/RhythmThreads.h"

// ShowHelp gets this text for --help, UsageError for a bad command line. The parser works from
// kOptions, so an option has to be entered in both. Worked values: --bpm 120 with --note 1/8t
// gives 240 / 120 x 1/8 x 2/3, about 0.167 s; --depth 50 at A = 0 gives 20^-0.5, about -13 dB.
const char* const kRhythmUsage =
    "usage: tamborel-cli rhythm IN -o OUT [--period S | --bpm B [--note N]] [--timing drift|grid]\n"
    "           [--max-delay MS] [--time-dev PCT] [--magn-dev PCT] [--kind NAME] [--depth PCT]\n"
    "           [--envelope FILE.env | --test-envelope | --shape NAME | --groove LOOP] [--mod-freq HZ]\n"
    "           [--mod-band HZ] [--channel all|each|left|right|N] [--passes K] [--seed N] [--threads N]\n"
    "           [--save-envelope FILE.env] [--preset FILE.json] [--write-preset FILE.json]\n"
    "           [--format NAME] [--bits 16|24|32|float] [--rate HZ] [--normalize peak|off] [--dither]\n"
    "           [-q | --quiet]\n"
    "\n"
    "Imposes the rhythm envelope on the sound period by period, as the window's \"&Rhythm\", and writes\n"
    "the result, by default at the input's depth, at full scale, with the input's channels.\n"
    "\n"
    "  IN                      a sound file: WAV, RF64, W64, AIFF, FLAC, Ogg Vorbis or Opus, MP3, CAF, AU\n"
    "                          and whatever else libsndfile reads; - for standard input\n"
    "  -o OUT                  the sound file to write, its format from the extension (.wav .flac .aiff\n"
    "                          .aif .ogg .opus .caf .au); - for standard output (WAV unless --format)\n"
    "  --period S              rhythm period in seconds (default 1)\n"
    "  --bpm B                 the period from a tempo instead: (240 / B) x the --note value seconds\n"
    "  --note N                1, 1/2, 1/4, 1/8, 1/16 or 1/32, then t for a triplet (x 2/3) or . dotted\n"
    "                          (x 3/2): 1/8t, 1/4. (default 1/4, or the preset's; only with --bpm)\n"
    "  --timing drift|grid     how the time deviation moves the periods: drift, each period's length\n"
    "                          deviates, so the downbeats wander off the tempo's grid (the default with\n"
    "                          --period); grid, each period's start deviates around its place k x P on\n"
    "                          the grid (the default with --bpm); a preset keeps its own (drift if none)\n"
    "  --max-delay MS          maximum delay in milliseconds (default 100)\n"
    "  --time-dev PCT          random time deviation in percent (default 10)\n"
    "  --magn-dev PCT          random magnitude deviation in percent (default 10)\n"
    "  --kind NAME             Amplitude, Detonation, Amp+Det, Distortion, Frequency, Amp+Freq (any\n"
    "                          letter case) or 0 to 5 (default Amp+Det)\n"
    "  --depth PCT             the gain law's depth, 0 to 1000: the envelope's value A (0 to 1) becomes the\n"
    "                          gain 20^((A - 1) x PCT / 100); 100 (default) spans -26 dB at A = 0 to 0 dB\n"
    "                          at A = 1, 0 leaves the level alone, 200 reaches -52 dB at A = 0 (a gate)\n"
    "  --envelope FILE.env     bring an envelope file onto the envelope (normalised and resampled)\n"
    "  --test-envelope         the \"Test\" pattern (default: the window's flat starting envelope, 0.5)\n"
    "  --shape NAME            a built-in envelope: flat, test, sine, triangle, saw-up, saw-down, square,\n"
    "                          pulse or decay\n"
    "  --groove LOOP           the groove of a sound at the run's period, as envelope --from-sound finds\n"
    "                          it (its channels' sum), used as it stands; - for standard input\n"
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
    "  --bits 16|24|32|float   the depth written (default: the input's, 16 for 8- and 16-bit and lossy\n"
    "                          input, 24 for 20- and 24-bit, 32 for 32-bit integers, float for float\n"
    "                          and double; FLAC takes 16 or 24, Ogg and Opus none)\n"
    "  --rate HZ               the rate written, the result resampled to it (libsoxr, very high quality;\n"
    "                          default: the input's; Opus, which takes 8000, 12000, 16000, 24000 and\n"
    "                          48000 only, gets 48000 for any other input rate, with a note)\n"
    "  --normalize peak|off    peak (default): the largest magnitude to full scale; off: the level the\n"
    "                          result has, 32768 being the input's full scale (clipped samples counted)\n"
    "  --dither                triangular dither of 1 LSB before rounding to an integer depth (seeded\n"
    "                          from --seed, without touching the rhythm's draws); else truncation\n"
    "  --quiet                 no progress bar, no warnings or notes (errors are still said)\n"
    "  -q                      the same as --quiet\n"
    "\n"
    "Numbers use \".\" as the decimal separator. Exit status: 0 done, 1 bad input or a failed file, 2 usage.\n";

namespace {

// Every option rhythm --help shows, and --help; each whether a value follows it.
const std::vector<CliOption> kOptions = {
    {"-o", true},               {"--period", true},         {"--bpm", true},            {"--note", true},
    {"--max-delay", true},      {"--time-dev", true},       {"--magn-dev", true},       {"--kind", true},
    {"--envelope", true},       {"--test-envelope", false}, {"--shape", true},          {"--mod-freq", true},
    {"--mod-band", true},       {"--channel", true},        {"--passes", true},         {"--seed", true},
    {"--threads", true},        {"--save-envelope", true},  {"--preset", true},         {"--write-preset", true},
    {"--format", true},         {"--bits", true},           {"--normalize", true},      {"--dither", false},
    {"--timing", true},         {"--depth", true},          {"--groove", true},         {"--rate", true},
    {"-q", false},              {"--quiet", false},         {"--help", false},
};

// --timing, else the law the way the period was given implies; neither keeps the preset's.
void ReadTiming(CliArguments& args, PeriodTiming& eTiming) {
  // An explicit word beats what the period options imply: --bpm 120 alone gives Grid, --bpm 120
  // --timing drift gives Drift.
  if (const std::string* pTiming = args.Value("--timing")) {
    // Compared in lower case, so GRID is accepted too; the error quotes the word as it was typed.
    const std::string sWord = LowerCase(*pTiming);
    if (sWord == "drift") eTiming = PeriodTiming::Drift;
    else if (sWord == "grid") eTiming = PeriodTiming::Grid;
    else args.Fail("--timing: " + QuotedText(*pTiming) + " is neither drift nor grid");
  } else if (args.Has("--bpm")) {
    // This replaces a preset's timing as well, since a period given by tempo brings its own law
    // with it.
    eTiming = PeriodTiming::Grid;
  } else if (args.Has("--period")) {
    eTiming = PeriodTiming::Drift;
  }
}

// Works on a copy, so that fDepthPct keeps its earlier value when the number is unreadable or out
// of range.
void ReadDepth(CliArguments& args, float& fDepthPct) {
  float f = fDepthPct;
  if (!args.Number("--depth", f)) return;
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // as well; 0 and kMaxDepthPct themselves are allowed.
  if (!(f >= 0 && f <= kMaxDepthPct)) {
    args.Fail("--depth: " + QuotedText(*args.Value("--depth")) + " is not from 0 to 1000");
    return;
  }
  fDepthPct = f;
}

// Without --kind the index from the preset or the defaults stays. An unknown name leaves a
// negative index behind, which is harmless only because the error recorded with it ends the run
// before the index is used.
void ReadKind(CliArguments& args, int& iKind) {
  const std::string* pKind = args.Value("--kind");
  if (!pKind) return;
  iKind = RhythmKindFromName(*pKind);
  if (iKind < 0) args.Fail("--kind: unknown kind " + QuotedText(*pKind));
}

// At most one of --envelope, --test-envelope and --shape.
void ReadEnvelopeSource(CliArguments& args, EnvelopeSource& source) {
  // Collected in the order of the list below, not of the command line: --shape sine --envelope
  // a.env is told as "--envelope and --shape exclude each other". With three or more given, the
  // first two are named.
  std::vector<std::string> given;
  for (const char* pszOption : {"--envelope", "--test-envelope", "--shape", "--groove"})
    if (args.Has(pszOption)) given.push_back(pszOption);
  if (given.size() > 1) args.Fail(given[0] + " and " + given[1] + " exclude each other");
  // The blocks from here on run even after a clash and the last one that applies sets eOrigin;
  // that does not matter, as the recorded error stops the run. With none of the four options,
  // source stays as the caller passed it.
  if (const std::string* pFile = args.Value("--envelope")) {
    source.eOrigin = EnvelopeSource::Origin::File;
    source.sFile = *pFile;
  }
  if (const std::string* pLoop = args.Value("--groove")) {
    source.eOrigin = EnvelopeSource::Origin::Groove;
    // sFile serves both file origins, so eOrigin has to be looked at to know whether it names an
    // envelope or a sound.
    source.sFile = *pLoop;
    // Standard input can be read only once. The test for an empty list is needed because a missing
    // input name has been recorded as an error by now but has not stopped the reading.
    if (*pLoop == "-" && !args.Positional().empty() && args.Positional()[0] == "-")
      args.Fail("standard input cannot be both IN and --groove");
  }
  if (args.Has("--test-envelope")) source.eOrigin = EnvelopeSource::Origin::TestPattern;
  if (const std::string* pShape = args.Value("--shape")) {
    source.eOrigin = EnvelopeSource::Origin::Shape;
    if (!EnvelopeShapeFromName(*pShape, source.eShape)) args.Fail("--shape: unknown shape " + QuotedText(*pShape));
  }
}

// Keeps the word itself in the settings, not the parsed request; request serves only to check it
// here, and FullResolutionPass parses the word again. Whether the channel exists in the input is
// not checked at this point, as no sound has been opened.
void ReadChannel(CliArguments& args, std::string& sChannel) {
  const std::string* pChannel = args.Value("--channel");
  if (!pChannel) return;
  sChannel = *pChannel;
  ChannelRequest request;
  if (!ChannelRequestFromWord(*pChannel, request))
    args.Fail("--channel: " + QuotedText(*pChannel) + " is none of " + kChannelWords);
}

// Count leaves i alone when --threads is absent, so the default then goes in, whatever thread
// count the settings held before. A refused value needs no handling here, as its usage error is in
// args.
void ReadThreads(CliArguments& args, int& iThreads) {
  std::int64_t i = DefaultRhythmThreads();
  args.Count("--threads", 1, kMaxRhythmThreads, i);
  // The cast loses nothing for an accepted value, which lies between 1 and kMaxRhythmThreads.
  iThreads = static_cast<int>(i);
}

// The files the run writes beside -o: each a file of its own.
void ReadSideFiles(CliArguments& args, RhythmRun& run) {
  // The pointer is null without the option, and each use below tests it first. An empty name or a
  // dash is refused because the envelope can go only to a named file.
  const std::string* pEnvelope = args.Value("--save-envelope");
  if (pEnvelope && (pEnvelope->empty() || *pEnvelope == "-")) args.Fail("--save-envelope needs a file name");
  if (const std::string* pOut = args.Value("-o"); pOut && pEnvelope && IsSameFile(*pOut, *pEnvelope))
    args.Fail("the sound and the envelope cannot go to the same file");
  // Compares the preset's name with the input, -o and --save-envelope, so the three outputs are
  // checked pairwise between this call and the test above.
  CheckWritePresetOption(args);
  // The names are stored even if a check has failed; the caller then returns the usage error
  // before the run can use them.
  if (pEnvelope) run.sEnvelopeFile = *pEnvelope;
  if (const std::string* pPreset = args.Value("--write-preset")) run.sPresetFile = *pPreset;
}

}  // namespace

// An empty optional means that run is complete and the random source seeded. With any other result
// run may be filled only in part and must not be carried out.
std::optional<int> ReadRhythmOptions(int argc, char** argv, RhythmRun& run) {
  CliArguments args(kOptions, argc, argv);
  // Help comes before every other check, so that it needs neither an input nor -o; words the
  // parser has refused get the usage error instead.
  if (args.IsValid() && args.Has("--help")) return ShowHelp(kRhythmUsage);
  args.RefuseEmptyInputName();
  args.RefuseEmptyFileNames({"-o", "--envelope", "--preset", "--groove"});

  // The window's fields at start, held as it holds them (single precision), or a preset's values; the
  // modulator settings are the Model dialog's doubles, widened from its single-precision reading. The
  // order of the reads is the order in which their usage errors are told.
  RhythmSettings& settings = run.settings;
  // The preset has to be read before any option, or it would overwrite what the options set. A
  // file that cannot be read ends the run at once with the bad input status, its message already
  // shown.
  if (!ReadPresetOption(args, settings)) return ecBadInput;
  if (args.Positional().size() != 1) args.Fail("one input file is needed (- for standard input)");
  if (!args.Has("-o")) args.Fail("-o OUT.wav is needed");
  // Read before ReadMusicalTime, which gets the same field and can put the period from the tempo
  // there.
  args.Number("--period", settings.input.fPeriod);
  // The result is kept for later: a wrong tempo is told only when the command line has no usage
  // error, and with the bad input status, not the usage one.
  const MusicalTimeResult eTime = ReadMusicalTime(args, settings.input.fPeriod, settings.tempo);
  ReadTiming(args, settings.input.eTiming);
  args.Number("--max-delay", settings.input.fMaxDelayMs);
  args.Number("--time-dev", settings.input.fTimeDevPct);
  args.Number("--magn-dev", settings.input.fMagnDevPct);
  ReadKind(args, settings.input.iKind);
  ReadDepth(args, settings.input.fDepthPct);
  ReadEnvelopeSource(args, run.envelope);
  args.Number("--mod-freq", settings.fModFreq);
  args.Number("--mod-band", settings.fModBand);
  ReadChannel(args, settings.sChannel);
  args.Count("--passes", 1, kMaxPasses, settings.iPasses);
  ReadThreads(args, settings.input.iThreads);
  ReadSideFiles(args, run);
  // -o is tested again because its value is dereferenced. The rate is read only after the output
  // choice has succeeded, as it works on the same run.output.
  if (args.IsValid() && args.Has("-o") && ReadOutputChoice(args, *args.Value("-o"), settings.output, run.output))
    ReadOutputRate(args, settings.output, run.output);
  // Seeds only for a usable command line. settings.seed goes in with the preset's seed, if any,
  // and comes out with the one used, which is what a preset written by this run needs to repeat
  // it.
  if (args.IsValid()) SeedProcess(args, settings.seed);
  // Must follow the seeding, as the serial is derived from the final seed. The 0 is reached only
  // when no seed was set because of a usage error, and the run then ends two lines below.
  run.output.uStreamSerial = StreamSerialOf(settings.seed.value_or(0));
  run.output.nThreads = settings.input.iThreads;
  // The one place where recorded usage errors are told; everything after it may rely on valid
  // arguments.
  if (!args.IsValid()) return UsageError("rhythm", args.Error(), kRhythmUsage);
  SetQuietRun(args.Has("-q") || args.Has("--quiet"));
  if (eTime == MusicalTimeResult::WrongBpm) {
    Messages().ShowMessage("Wrong BPM value.");
    return ecBadInput;
  }
  // Both accesses are covered by the earlier checks: a missing input or -o would have ended in the
  // usage error above.
  run.sIn = args.Positional()[0];
  run.sOut = *args.Value("-o");
  return std::nullopt;
}
