/*
 * Runs the rhythm passes over a numpy array and returns the result as a new array. Settings, view
 * and channel are checked under the GIL; the samples are then copied in, processed and copied out
 * without it. The session covers only the envelope choice, the seeding and the passes, so other
 * jobs can use the core during the copies.
 */
#include <random>

#include "cli/ResultFrames.h"
#include "cli/RhythmPasses.h"
#include "cli/StartingEnvelope.h"
#include "python/src/CoreSession.h"
#include "python/src/Jobs.h"
#include "python/src/SamplesIn.h"
#include "python/src/SamplesOut.h"
#include "python/src/SettingsIn.h"
#include "python/src/Warnings.h"
#include "signal/WaveSignal.h"
#include "source/RandomSource.h"

namespace py = pybind11;

namespace {

// What the passes leave, as the command line writes it: the window's signal, the last pass's samples,
// or the sound as it was before a last pass that was silent.
SamplesOut ResultSamples(const RhythmRequest& request, RhythmResult& result) {
  if (result.sound.pSignal) return SamplesOut::FromSignal(*result.sound.pSignal);
  const PlanarSound& planar = result.sound.planar;
  std::unique_ptr<ResultFrames<double>> pKept;
  // No frame source means the sound in planar is the result. The new one is given pointers into
  // planar, which has to outlive it.
  if (!result.pFrames) {
    std::vector<const double*> channels;
    for (const std::vector<double>& channel : planar.channels) channels.push_back(channel.data());
    pKept = std::make_unique<ResultFrames<double>>(channels, planar.Frames(), request.output,
                                                   DitherSeed(request.settings));
  }
  FrameSource& frames = pKept ? static_cast<FrameSource&>(*pKept) : *result.pFrames;
  SamplesOut out = SamplesOut::FromFrames(frames, request.output.eDepth, planar.Channels(), planar.Frames());
  // Asked only after FromFrames has pulled every frame, so clipping counted during the fill is
  // included.
  out.nClipped = pKept ? pKept->Clipped() : result.pFrames->Clipped();
  return out;
}

}  // namespace

// The request is dropped; the use of the call is what reading it throws.
void CheckRhythmSettings(const py::dict& settings) { ReadRhythmRequest(settings); }

py::array RhythmJob(const py::array& samples, std::int64_t iRate, const py::dict& settings) {
  RhythmRequest request = ReadRhythmRequest(settings);
  const SamplesView view = ViewSamples(samples);
  const int iCheckedRate = CheckedRate(iRate);
  ChannelRequest channel;
  ChannelRequestFromWord(request.settings.sChannel, channel);
  // Must come before SoundFromSamples, which computes addresses from the channel number without
  // checking it.
  CheckChannel(view, channel);

  SamplesOut out;
  std::vector<std::string> notes;
  std::string sFailure;
  {
    py::gil_scoped_release release;
    InputSound sound = SoundFromSamples(view, iCheckedRate, channel);
    RhythmResult result;
    {
      CoreSession session;
      bool bOk = ChooseStartingEnvelope(request.envelope, request.settings.envelope);
      if (bOk) {
        // A drawn seed is stored in the settings, so the passes and DitherSeed are given the same
        // settings as if the caller had chosen it.
        if (!request.settings.seed) request.settings.seed = static_cast<std::uint32_t>(std::random_device()());
        RandomSource::Seed(*request.settings.seed);
        bOk = RunRhythmPassesQuietly(request.settings, request.output, std::move(sound), result);
      }
      if (!bOk) sFailure = session.Text();
      // Copied out because the session ends here, while warnings need the GIL.
      notes = session.Notes();
    }
    if (sFailure.empty()) out = ResultSamples(request, result);
  }
  if (!sFailure.empty()) throw py::value_error(sFailure);
  WarnAll(notes, out.nClipped);
  return out.ToArray(view.bOneDimensional);
}
