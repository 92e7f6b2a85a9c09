#include <string>

#include "cli/CliArguments.h"
#include "cli/ChannelRequest.h"
#include "cli/EnvelopeFiles.h"
#include "cli/ExitCode.h"
#include "cli/MusicalTime.h"
#include "cli/RhythmSettings.h"
#include "cli/ShownText.h"
#include "cli/SoundFiles.h"
#include "cli/Subcommands.h"
#include "cli/TConsoleChannelChoice.h"
#include "cli/Usage.h"
#include "platform/TMessages.h"
#include "rhythm/EnvelopeFromSound.h"
#include "rhythm/EnvelopeShapes.h"
#include "rhythm/SeamlessCo.h"
#include "rhythm/TestPattern.h"
#include "signal/WaveSignal.h"

namespace {

constexpr const char* kUsage =
    "usage: tamborel-cli envelope -o OUT.env (--test | --from IN.env | --shape NAME\n"
    "           | --from-sound LOOP.wav (--period S | --bpm B [--note N]) [--channel left|right])\n"
    "\n"
    "Writes an envelope file of the window's envelope: 369 points and the seam, 370 values.\n"
    "\n"
    "  -o OUT.env              the envelope file to write\n"
    "  --test                  the \"Test\" pattern, seam 0.5\n"
    "  --from IN.env           a block file brought onto the envelope (normalised to 0..1 and resampled)\n"
    "  --shape NAME            a built-in shape, seam 0.5: flat, test, sine, triangle, saw-up, saw-down,\n"
    "                          square, pulse or decay\n"
    "  --from-sound LOOP.wav   the rhythm of a sound: the mean absolute sample value in 369 equal bins of\n"
    "                          each whole period, averaged over the periods, highest point 1, seam 0.5;\n"
    "                          8- or 16-bit PCM, - for standard input\n"
    "  --period S              the period of --from-sound in seconds\n"
    "  --bpm B                 that period from a tempo instead: (240 / B) x the --note value seconds\n"
    "  --note N                1, 1/2, 1/4, 1/8, 1/16 or 1/32, then t for a triplet (x 2/3) or . dotted\n"
    "                          (x 3/2): 1/8t, 1/4. (default 1/4; only with --bpm)\n"
    "  --channel left|right    the channel of a two-channel LOOP.wav (default left)\n"
    "\n"
    "Numbers use \".\" as the decimal separator. Exit status: 0 done, 1 bad input or a failed file, 2 usage.\n";

// The envelope of --from-sound; false after a message.
bool FromSound(const std::string& sIn, float fPeriod, int iChannel, TConsoleMessages& messages,
               SeamlessCo& envelope) {
  if (!(fPeriod > 0)) {
    Messages().ShowMessage("Wrong period value.");
    return false;
  }
  TConsoleChannelChoice channelChoice(iChannel);
  WaveSignal signal(nullptr);
  if (!LoadSound(sIn, messages, signal)) return false;
  const std::string sShownAs = sIn == "-" ? "standard input" : ShownName(sIn);
  const double dPeriodSamples = static_cast<double>(fPeriod) * signal.GetSampleRate();
  const int n = signal.GetLength();
  switch (EnvelopeFromSound(n > 0 ? signal.GetData(0) : nullptr, static_cast<std::size_t>(n), dPeriodSamples,
                            envelope)) {
    case EnvelopeFromSoundResult::Ok:
      return true;
    case EnvelopeFromSoundResult::ShorterThanOnePeriod:
      Messages().ErrorBox(sShownAs + " is shorter than one period");
      return false;
    case EnvelopeFromSoundResult::PeriodTooShort:
      Messages().ErrorBox("A period of " + sShownAs + " holds fewer samples than the envelope's " +
                          std::to_string(envelope.GetCount()) + " points");
      return false;
    case EnvelopeFromSoundResult::Silent:
      Messages().ErrorBox(sShownAs + " is silent: its whole periods hold only zeros");
      return false;
  }
  return false;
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
                     {"--help", false}},
                    argc, argv);
  if (args.IsValid() && args.Has("--help")) return ShowHelp(kUsage);
  if (!args.Positional().empty()) args.Fail("unexpected word " + ShownName(args.Positional()[0]));
  if (const std::string* pOut = args.Value("-o"); !pOut || pOut->empty() || *pOut == "-")
    args.Fail("-o OUT.env is needed (a file)");
  if (args.Has("--test") + args.Has("--from") + args.Has("--shape") + args.Has("--from-sound") != 1)
    args.Fail("one of --test, --from, --shape and --from-sound is needed");
  args.RefuseEmptyFileNames({"--from", "--from-sound"});
  EnvelopeShape eShape = EnvelopeShape::Flat;
  if (const std::string* pShape = args.Value("--shape"); pShape && !EnvelopeShapeFromName(*pShape, eShape))
    args.Fail("--shape: unknown shape " + QuotedText(*pShape));

  float fPeriod = 0;
  int iChannel = 0;
  MusicalTimeResult eTime = MusicalTimeResult::Ok;
  if (args.Has("--from-sound")) {
    args.Number("--period", fPeriod);
    eTime = ReadMusicalTime(args, fPeriod);
    if (!args.Has("--period") && !args.Has("--bpm")) args.Fail("--from-sound needs --period or --bpm");
    if (const std::string* pChannel = args.Value("--channel")) {
      iChannel = ChannelIndex(*pChannel);
      if (iChannel < 0 || iChannel > 1) args.Fail("--channel: " + QuotedText(*pChannel) + " is neither left nor right");
    }
  } else {
    for (const char* pszOption : {"--period", "--bpm", "--note", "--channel"})
      if (args.Has(pszOption)) args.Fail(std::string(pszOption) + " is only for --from-sound");
  }
  if (!args.IsValid()) return UsageError("envelope", args.Error(), kUsage);
  if (eTime == MusicalTimeResult::WrongBpm) {
    Messages().ShowMessage("Wrong BPM value.");
    return ecBadInput;
  }

  SeamlessCo envelope(kEnvelopePoints, 0.5);
  if (args.Has("--test")) {
    SetTestPattern(envelope);
  } else if (args.Has("--shape")) {
    SetEnvelopeShape(envelope, eShape);
  } else if (const std::string* pSound = args.Value("--from-sound")) {
    if (!FromSound(*pSound, fPeriod, iChannel, messages, envelope)) return ecBadInput;
  } else if (!ImportEnvelope(*args.Value("--from"), envelope)) {
    return ecBadInput;
  }
  return SaveEnvelope(*args.Value("-o"), envelope) ? ecOk : ecBadInput;
}
