/*
 * Runs the envelope subcommand: it fills one envelope from exactly one of four sources and writes
 * it as an envelope file or, for a .json name, as a preset. The command line is checked in full
 * before the envelope is made, with faults recorded in args and answered by one usage error. Only
 * then does a wrong tempo, a failed source or a failed save end the run with ecBadInput. The
 * period and tempo read for a sound also go into the preset; for the other sources they keep their
 * starting values.
 */
#include <string>

#include "cli/CannotCreate.h"
#include "cli/ChannelRequest.h"
#include "cli/CliArguments.h"
#include "cli/EnvelopeFiles.h"
#include "cli/ExitCode.h"
#include "cli/LoopEnvelope.h"
#include "cli/LowerCase.h"
#include "cli/MusicalTime.h"
#include "cli/RhythmPreset.h"
#include "cli/RhythmSettings.h"
#include "cli/ShownText.h"
#include "cli/Subcommands.h"
#include "cli/Usage.h"
#include "platform/SafeFileWriter.h"
#include "platform/TMessages.h"
#include "rhythm/EnvelopeShapes.h"
#include "rhythm/SeamlessCo.h"
#include "rhythm/TestPattern.h"

namespace {

constexpr const char* kUsage =
    "usage: tamborel-cli envelope -o OUT.env (--test | --from IN.env | --shape NAME\n"
    "           | --from-sound LOOP (--period S | --bpm B [--note N]) [--channel all|left|right|N]\n"
    "           [--linear])\n"
    "\n"
    "Writes an envelope file of the window's envelope: 369 points and the seam, 370 values; or, for an\n"
    "OUT ending in .json, a preset holding the envelope, used as it stands (not normalised again).\n"
    "\n"
    "  -o OUT.env              the envelope file to write (OUT.json: a preset with the envelope, the\n"
    "                          period and the tempo, for rhythm --preset)\n"
    "  --test                  the \"Test\" pattern, seam 0.5\n"
    "  --from IN.env           a block file brought onto the envelope (normalised to 0..1 and resampled)\n"
    "  --shape NAME            a built-in shape, seam 0.5: flat, test, sine, triangle, saw-up, saw-down,\n"
    "                          square, pulse or decay\n"
    "  --from-sound LOOP       the rhythm of a sound in any format rhythm reads, at full resolution: the\n"
    "                          mean absolute sample value a in 369 equal bins of each whole period,\n"
    "                          averaged over the periods, written as the value the gain law turns back\n"
    "                          into that level, A = 1 + log(a / a_max) / log 20, clamped to 0..1 (levels\n"
    "                          26 dB and more below the loudest bin sit at 0); seam 0.5; - for standard\n"
    "                          input\n"
    "  --period S              the period of --from-sound in seconds\n"
    "  --bpm B                 that period from a tempo instead: (240 / B) x the --note value seconds\n"
    "  --note N                1, 1/2, 1/4, 1/8, 1/16 or 1/32, then t for a triplet (x 2/3) or . dotted\n"
    "                          (x 3/2): 1/8t, 1/4. (default 1/4; only with --bpm)\n"
    "  --channel WHICH         of a loop with two or more channels: all (default) the channels' sum, as\n"
    "                          rhythm follows it; left, right or N (counted from 1) that channel alone\n"
    "  --linear                the levels themselves, the loudest bin 1, instead of the gain law's values\n"
    "\n"
    "Numbers use \".\" as the decimal separator. Exit status: 0 done, 1 bad input or a failed file, 2 usage.\n";

// Whether the output is a preset rather than an envelope file.
bool IsPresetName(const std::string& sOut) {
  // The size must exceed 5, so a file named just .json is no preset: a.json has 6 characters and
  // passes, and so does A.JSON.
  return sOut.size() > 5 && LowerCase(sOut.substr(sOut.size() - 5)) == ".json";
}

// A preset of the envelope as it stands, with the period and the tempo it was taken at.
bool SaveGroovePreset(const std::string& sFile, const SeamlessCo& envelope, float fPeriod, const MusicalTempo& tempo) {
  RhythmSettings settings;
  settings.input.fPeriod = fPeriod;
  settings.tempo = tempo;
  // Only --bpm sets tempo.bpm, so a period given in seconds, or none at all, is marked Drift.
  settings.input.eTiming = tempo.bpm ? PeriodTiming::Grid : PeriodTiming::Drift;
  settings.envelope.assign(envelope.Data(), envelope.Data() + envelope.GetSize());
  const std::string sText = PresetText(settings, {"tamborel_preset", "period", "bpm", "note", "timing", "envelope"});
  SafeFileWriter writer(sFile.c_str());
  writer.Write(sText.data(), sText.size());
  // Success is judged once, by the outcome of Commit, whose cause goes into the message.
  const FileOutcome outcome = writer.Commit();
  if (!outcome) ReportCannotCreate(sFile, outcome.sCause);
  return outcome.bOk;
}

}  // namespace

int RunEnvelope(int argc, char** argv, TConsoleMessages& messages) {
  CliArguments args({{"-o", true},
                     {"--test", false},
                     {"--from", true},
                     {"--shape", true},
                     {"--from-sound", true},
                     {"--period", true},
                     {"--bpm", true},
                     {"--note", true},
                     {"--channel", true},
                     {"--linear", false},
                     {"--help", false}},
                    argc, argv);
  // Help is answered before the checks below, so --help alone does not complain of the missing -o.
  // When the options could not be parsed, IsValid is already false and the usage error further
  // down wins.
  if (args.IsValid() && args.Has("--help")) return ShowHelp(kUsage);
  if (!args.Positional().empty()) args.Fail("unexpected word " + ShownName(args.Positional()[0]));
  // An absent, empty or - name is refused, which lets the code after the IsValid check dereference
  // the value of -o.
  if (const std::string* pOut = args.Value("-o"); !pOut || pOut->empty() || *pOut == "-")
    args.Fail("-o OUT.env is needed (a file)");
  // Each term adds 0 or 1, so the sum counts the sources named: --test with --from gives 2 and no
  // source gives 0, both refused.
  if (args.Has("--test") + args.Has("--from") + args.Has("--shape") + args.Has("--from-sound") != 1)
    args.Fail("one of --test, --from, --shape and --from-sound is needed");
  args.RefuseEmptyFileNames({"--from", "--from-sound"});
  // Flat is only a starting value: eShape is read solely for --shape, and an unknown name ends in
  // the usage error before that.
  EnvelopeShape eShape = EnvelopeShape::Flat;
  if (const std::string* pShape = args.Value("--shape"); pShape && !EnvelopeShapeFromName(*pShape, eShape))
    args.Fail("--shape: unknown shape " + QuotedText(*pShape));

  float fPeriod = 0;
  MusicalTempo tempo;
  ChannelRequest channel;
  MusicalTimeResult eTime = MusicalTimeResult::Ok;
  if (args.Has("--from-sound")) {
    args.Number("--period", fPeriod);
    // fPeriod already holds the seconds of --period here. ReadMusicalTime overwrites it when --bpm
    // is given and refuses the two together: --bpm 120 with --note 1/8 gives 240 / 120 * 0.125 =
    // 0.25 seconds.
    eTime = ReadMusicalTime(args, fPeriod, tempo);
    if (!args.Has("--period") && !args.Has("--bpm")) args.Fail("--from-sound needs --period or --bpm");
    // Each is refused as well as unknown words, since the single envelope is filled from one
    // channel or from the channels' sum.
    if (const std::string* pChannel = args.Value("--channel");
        pChannel && (!ChannelRequestFromWord(*pChannel, channel) || channel.eUse == ChannelUse::Each))
      args.Fail("--channel: " + QuotedText(*pChannel) + " is none of all, left, right, N (from 1)");
  } else {
    // The other sources make no use of these options, so they are refused rather than silently
    // ignored.
    for (const char* pszOption : {"--period", "--bpm", "--note", "--channel", "--linear"})
      if (args.Has(pszOption)) args.Fail(std::string(pszOption) + " is only for --from-sound");
  }
  if (!args.IsValid()) return UsageError("envelope", args.Error(), kUsage);
  // A tempo such as 0 is a well-formed option with a wrong value, so it is told after the usage
  // errors, without the usage text and with status 1.
  if (eTime == MusicalTimeResult::WrongBpm) {
    Messages().ShowMessage("Wrong BPM value.");
    return ecBadInput;
  }

  // The seam starts at 0.5, which filling from a sound leaves as it is.
  SeamlessCo envelope(kEnvelopePoints, 0.5);
  if (args.Has("--test")) {
    SetTestPattern(envelope);
  } else if (args.Has("--shape")) {
    SetEnvelopeShape(envelope, eShape);
  } else if (const std::string* pSound = args.Value("--from-sound")) {
    const LoopLevels eLevels = args.Has("--linear") ? LoopLevels::Linear : LoopLevels::GainLaw;
    if (!EnvelopeFromLoop(*pSound, fPeriod, channel, eLevels, messages, envelope)) return ecBadInput;
  } else if (!ImportEnvelope(*args.Value("--from"), envelope)) {
    return ecBadInput;
  }
  // The reference points into args, which lives until the function returns.
  const std::string& sOut = *args.Value("-o");
  if (IsPresetName(sOut)) return SaveGroovePreset(sOut, envelope, fPeriod, tempo) ? ecOk : ecBadInput;
  return SaveEnvelope(sOut, envelope) ? ecOk : ecBadInput;
}
