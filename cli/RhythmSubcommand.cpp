#include <optional>

#include "cli/ExitCode.h"
#include "cli/RhythmOptions.h"
#include "cli/RhythmPasses.h"
#include "cli/RhythmResultFiles.h"
#include "cli/SoundFiles.h"
#include "cli/SoundInput.h"
#include "cli/SoundOutput.h"
#include "cli/StartingEnvelope.h"
#include "cli/StdinSpool.h"
#include "cli/StreamedRhythm.h"
#include "cli/StreamedWindowRhythm.h"
#include "cli/Subcommands.h"
#include "signal/WaveSignal.h"

namespace {

// The run over an input that is a path: streamed where a route takes the file, else held whole.
int RunOnPath(RhythmRun& run, const ChannelRequest& channel, TConsoleMessages& messages) {
  if (const std::optional<int> status = RunRhythmStreamed(run, channel)) return *status;
  if (const std::optional<int> status = RunRhythmStreamedWindow(run, channel)) return *status;
  InputSound sound;
  if (!LoadInputSound(run.sIn, messages, channel, sound)) return ecBadInput;
  FollowInputDepth(DepthOfInput(sound.sSubtype), run.output, run.settings.output);
  const int iInputRate = run.iInputRate = sound.pSignal ? sound.pSignal->GetSampleRate() : sound.planar.iRate;
  FollowInputRate(iInputRate, run.output);
  const int nChannels = sound.pSignal ? 1 : sound.planar.Channels();
  run.output.pMetadata = &sound.metadata;
  if (!CheckSoundOutput(run.sOut, run.output, run.output.iRate ? run.output.iRate : iInputRate, nChannels))
    return ecBadInput;
  run.output.pMetadata = nullptr;  // the result's own, once the sound is there
  RhythmResult result;
  if (!RunRhythmPasses(run.settings, run.output, std::move(sound), result)) return ecBadInput;
  return WriteRhythmResult(run, result) ? ecOk : ecBadInput;
}

}  // namespace

int RunRhythm(int argc, char** argv, TConsoleMessages& messages) {
  RhythmRun run;
  if (const std::optional<int> status = ReadRhythmOptions(argc, argv, run)) return *status;
  if (!ChooseStartingEnvelope(run.envelope, run.settings.input.fPeriod, &messages, run.settings.envelope)) return ecBadInput;
  ChannelRequest channel;
  ChannelRequestFromWord(run.settings.sChannel, channel);
  if (run.sIn != "-") return RunOnPath(run, channel, messages);
  // Standard input: a file for the window's route is read from the pipe where its head allows, and one
  // libsndfile reads is read from it as a stream; any other is spooled to a temporary file once, which
  // every route then reads as a path.
  int iStatus = ecBadInput;
  WithSoundFile(
      run.sIn, messages,
      [&](const char* pszPath) {
        run.sIn = pszPath;
        iStatus = RunOnPath(run, channel, messages);
        return true;
      },
      [&](StdinSpool& spool) {
        const std::string sIn = run.sIn;
        run.sIn = spool.Path();
        std::optional<int> status = RunRhythmStreamedWindow(run, channel, &spool);
        if (!status) status = RunRhythmStreamedStdin(run, channel, spool);
        run.sIn = sIn;
        if (status) iStatus = *status;
        return status.has_value();
      });
  return iStatus;
}
