/*
 * Runs the rhythm command K times, each pass on the result of the one before, with the envelope in
 * RhythmResult shared by the passes. A sound starts either as a 16-bit signal, changed in place by
 * WindowPass, or as planar doubles, handled by FullResolutionPass. RunPasses chooses between them
 * for each pass and can change from the first form to the second, never back. Only a
 * full-resolution last pass fills the channels, frames and rate for writing; after a window pass
 * the result is in the signal.
 */
#include "cli/RhythmPasses.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "cli/QuietRun.h"
#include "cli/Resample.h"
#include "cli/TConsoleProgressBar.h"
#include "platform/TMessages.h"
#include "rhythm/RhythmCommand.h"
#include "signal/WaveSignal.h"
#include "threads/ReadyPages.h"

namespace {

// A silent pass is a note and no failure: its callers go on to the next pass, and -q hides it.
void SaySilent(std::int64_t k) {
  if (!IsQuietRun())
    Messages().ShowMessage("Pass " + std::to_string(k) + ": the result is all zeros; the sound is left as it was.");
}

// Shown even in a quiet run, as the run fails with it.
void SayNotFinite() { Messages().ErrorBox("the result is not finite (NaN or infinity); nothing was written."); }

// One pass of the window's command on its signal, in place; false after a message.
bool WindowPass(std::int64_t k, const RhythmSettings& settings, RhythmResult& result, TProgressBar* pBar) {
  // Local copies, so that each pass starts from the options' values whatever the command does with
  // them.
  double dModFreq = settings.fModFreq, dModBand = settings.fModBand;
  // The Model dialog's place: its values are already the options', so the answer is always OK.
  const AskModulator answerFromOptions = [](double&, double&) { return true; };
  const RhythmOutcome eOutcome = RhythmCommand::Run(result.sound.pSignal.get(), settings.input, result.envelope,
                                                    dModFreq, dModBand, answerFromOptions, pBar,
                                                    GeneratorSeeding::ContinueSequence);
  // Silence counts as success here, so the remaining passes still run.
  if (eOutcome == RhythmOutcome::Silent) {
    SaySilent(k);
    return true;
  }
  if (eOutcome == RhythmOutcome::NotFinite) SayNotFinite();
  return eOutcome == RhythmOutcome::Done;  // otherwise the command has shown why
}

// One full-resolution pass over the planar channels: the last one's results are kept for writing, an
// earlier one's become the next pass's sound. False after a message.
bool FullResolutionPass(std::int64_t k, const RhythmSettings& settings, const OutputChoice& output,
                        RhythmResult& result, TProgressBar* pBar) {
  PlanarSound& planar = result.sound.planar;
  const int nChannels = planar.Channels();
  const std::size_t nFrames = static_cast<std::size_t>(planar.Frames());
  std::vector<std::vector<float>> out(nChannels);
  // The output needs its own arrays: the pass reads planar while it writes here, and a silent
  // result must leave planar unchanged.
  for (std::vector<float>& channel : out) ZerosOnReadyPages(channel, nFrames, settings.input.iThreads);
  std::vector<const double*> ppIn;
  std::vector<float*> ppOut;
  for (int ch = 0; ch < nChannels; ++ch) {
    ppIn.push_back(planar.channels[ch].data());
    ppOut.push_back(out[ch].data());
  }
  ChannelRequest channel;
  ChannelRequestFromWord(settings.sChannel, channel);
  // Of the channel words only "each" matters here, giving every channel its own rhythm; the others
  // link the channels the sound has.
  const RhythmChannels channels{ppIn.data(), nChannels, planar.Frames(), static_cast<double>(planar.iRate),
                                channel.eUse == ChannelUse::Each ? ChannelLink::Each : ChannelLink::All};
  double dModFreq = settings.fModFreq, dModBand = settings.fModBand;
  const AskModulator answerFromOptions = [](double&, double&) { return true; };
  const RhythmOutcome eOutcome =
      RhythmCommand::RunOnChannels(channels, settings.input, result.envelope, dModFreq, dModBand, answerFromOptions,
                                   pBar, GeneratorSeeding::ContinueSequence, ppOut.data());
  if (eOutcome == RhythmOutcome::NotFinite) SayNotFinite();
  if (eOutcome != RhythmOutcome::Done) return false;

  int iRate = planar.iRate;
  // Only the last pass changes the rate, and only if one was asked for (0: none). Earlier results
  // go back into planar, whose rate and length must stay the same.
  if (k == settings.iPasses && output.iRate != 0) {
    std::string sReason;
    if (!ResampleChannels(out, planar.iRate, output.iRate, settings.input.iThreads, sReason)) {
      Messages().ErrorBox(sReason);
      return false;
    }
    iRate = output.iRate;
  }
  std::vector<const float*> pointers;
  for (const std::vector<float>& channel : out) pointers.push_back(channel.data());
  // out[0] needs at least one channel. The length is taken from out, not nFrames, as resampling
  // may have changed it.
  auto pFrames = std::make_unique<ResultFrames<float>>(pointers, static_cast<std::int64_t>(out[0].size()), output,
                                                       DitherSeed(settings));
  if (!pFrames->IsUsable()) {
    SaySilent(k);
    // planar is untouched, so a following pass starts from the same sound again. If this was the
    // last pass, it sets no pFrames.
    result.channels.clear();
  } else if (k == settings.iPasses) {
    result.channels = std::move(out);  // the arrays themselves move: pFrames still reads them
    result.pFrames = std::move(pFrames);
    result.iRate = iRate;
  } else {
    // The lengths match because nothing was resampled before the last pass; the floats widen to
    // double without loss.
    for (int ch = 0; ch < nChannels; ++ch) std::copy(out[ch].begin(), out[ch].end(), planar.channels[ch].begin());
  }
  return true;
}

// Stops at the first pass that fails, its message already shown. pBar may be null, and no label is
// set then.
bool RunPasses(const RhythmSettings& settings, const OutputChoice& output, InputSound sound, RhythmResult& result,
               TConsoleProgressBar* pBar) {
  result.sound = std::move(sound);
  // The envelope is copied once, before the loop, so later passes take it as the earlier ones left
  // it.
  std::copy(settings.envelope.begin(), settings.envelope.end(), result.envelope.Data());
  for (std::int64_t k = 1; k <= settings.iPasses; ++k) {
    if (pBar) pBar->SetLabel("rhythm " + std::to_string(k) + "/" + std::to_string(settings.iPasses));
    // The window's pass on its 16-bit sound, as long as its 16-bit result is what is asked for.
    if (result.sound.pSignal && output.eNormalize == Normalize::Peak &&
        (k < settings.iPasses || output.IsWindowProgramWav())) {
      if (!WindowPass(k, settings, result, pBar)) return false;
      continue;
    }
    // With three passes, peak level and an output that is not the window's WAV, passes 1 and 2
    // stay 16-bit and pass 3 converts here. With --normalize off the change comes at pass 1.
    // Resetting pSignal keeps later passes on this route.
    if (result.sound.pSignal) {  // integer-valued doubles: the pass gives the 16-bit form's very bits
      result.sound.planar = PlanarFromSignal(*result.sound.pSignal);
      result.sound.pSignal.reset();
    }
    if (!FullResolutionPass(k, settings, output, result, pBar)) return false;
  }
  return true;
}

}  // namespace

bool RunRhythmPasses(const RhythmSettings& settings, const OutputChoice& output, InputSound sound,
                     RhythmResult& result) {
  return RunPasses(settings, output, std::move(sound), result, TConsoleProgressBar::ForStderr());
}

// Leaves out only the progress bar; whether the note on a silent pass appears still depends on
// IsQuietRun.
bool RunRhythmPassesQuietly(const RhythmSettings& settings, const OutputChoice& output, InputSound sound,
                            RhythmResult& result) {
  return RunPasses(settings, output, std::move(sound), result, nullptr);
}
