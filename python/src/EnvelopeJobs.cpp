/*
 * Gives Python the points of an envelope, either measured from a sound or taken from a named shape
 * or an envelope file. Arguments are checked and turned into plain C++ values first, because the
 * work itself runs with the GIL released. Results come back as codes or text and become exceptions
 * only after that scope. Only the named or loaded envelope opens a CoreSession, since its failure
 * text arrives as core messages.
 */
#include <string>
#include <vector>

#include "cli/ChannelRequest.h"
#include "cli/RhythmSettings.h"
#include "cli/StartingEnvelope.h"
#include "python/src/CoreSession.h"
#include "python/src/Jobs.h"
#include "python/src/SamplesIn.h"
#include "python/src/SettingsIn.h"
#include "rhythm/EnvelopeFromSound.h"
#include "rhythm/EnvelopeShapes.h"
#include "rhythm/SeamlessCo.h"

namespace py = pybind11;

namespace {

// Hands out GetCount() + 1 values. With no owner given, array_t copies them, so the array may
// outlive the envelope.
py::array PointsOf(const SeamlessCo& envelope) {
  const double* p = envelope.Data();
  return py::array_t<double>(static_cast<py::ssize_t>(envelope.GetCount() + 1), p);
}

std::string FromSoundFailure(EnvelopeFromSoundResult eResult, const SeamlessCo& envelope) {
  switch (eResult) {
    case EnvelopeFromSoundResult::Ok:
      break;
    case EnvelopeFromSoundResult::ShorterThanOnePeriod:
      return "the sound is shorter than one period";
    case EnvelopeFromSoundResult::PeriodTooShort:
      return "A period of the sound holds fewer samples than the envelope's " + std::to_string(envelope.GetCount()) +
             " points";
    case EnvelopeFromSoundResult::Silent:
      return "the sound is silent: its whole periods hold only zeros";
  }
  return "";
}

}  // namespace

py::array EnvelopeFromSoundJob(const py::array& samples, std::int64_t iRate, const py::handle& period,
                               const py::handle& bpm, const py::handle& note, const py::handle& channel) {
  const SamplesView view = ViewSamples(samples);
  const int iCheckedRate = CheckedRate(iRate);
  int iChannel = 0;
  if (!channel.is_none()) {
    // A value that is not a string becomes -1 and is refused below along with unknown words and
    // channels past the second.
    iChannel = py::isinstance<py::str>(channel) ? ChannelIndex(channel.cast<std::string>()) : -1;
    if (iChannel < 0 || iChannel > 1)
      throw py::value_error("channel: " + std::string(py::repr(channel)) + " is neither left nor right");
  }
  if (!note.is_none() && bpm.is_none()) throw py::value_error("note needs bpm");
  if (!bpm.is_none() && !period.is_none()) throw py::value_error("bpm and period exclude each other");
  if (bpm.is_none() && period.is_none()) throw py::value_error("envelope_from_sound needs period or bpm");
  // Exactly one of period and bpm is present here; note only counts together with bpm.
  const float fPeriod = bpm.is_none() ? FieldNumber("period", period) : PeriodOfTempo(bpm, note);
  // Written as a negated comparison so that NaN is refused as well as zero and negative periods.
  if (!(fPeriod > 0)) throw py::value_error("Wrong period value.");

  SeamlessCo envelope(kEnvelopePoints, 0.5);
  EnvelopeFromSoundResult eResult;
  {
    py::gil_scoped_release release;
    // A mono sound has only column 0, whichever channel was asked for.
    const int iColumn = view.nChannels == 1 ? 0 : iChannel;
    // The period in samples may be fractional: 0.5 s at 44100 gives 22050, at 11025 it gives
    // 5512.5.
    const double dPeriodSamples = static_cast<double>(fPeriod) * iCheckedRate;
    const std::size_t n = static_cast<std::size_t>(view.nFrames);
    if (view.eType == SamplesView::Type::Int16) {  // the WAV reader's samples, as the command line reads them
      std::vector<std::int16_t> sound(n);
      // At() returns int16 samples unscaled, so the cast back loses nothing.
      for (std::size_t i = 0; i < n; ++i) sound[i] = static_cast<std::int16_t>(view.At(static_cast<std::int64_t>(i), iColumn));
      eResult = EnvelopeFromSound(sound.data(), n, dPeriodSamples, envelope);
    } else {
      std::vector<double> sound(n);
      // Floats arrive in 16-bit units: 0.5 becomes 16384.
      for (std::size_t i = 0; i < n; ++i) sound[i] = view.At(static_cast<std::int64_t>(i), iColumn);
      eResult = EnvelopeFromSound(sound.data(), n, dPeriodSamples, envelope);
    }
  }
  if (eResult != EnvelopeFromSoundResult::Ok) throw py::value_error(FromSoundFailure(eResult, envelope));
  return PointsOf(envelope);
}

py::array EnvelopeJob(const py::handle& source) {
  EnvelopeSource chosen;
  // The type is checked before fspath, which would also let bytes through.
  if (!py::isinstance<py::str>(source) && !py::isinstance(source, py::module_::import("os").attr("PathLike")))
    throw py::type_error("envelope: a shape's name or an envelope file is needed");
  const std::string sSource = py::str(py::module_::import("os").attr("fspath")(source));
  // Shape names are tried first, so a file bearing a shape's exact name is not opened by that bare
  // name.
  if (EnvelopeShapeFromName(sSource, chosen.eShape)) {
    chosen.eOrigin = EnvelopeSource::Origin::Shape;
  } else {
    chosen.eOrigin = EnvelopeSource::Origin::File;
    chosen.sFile = sSource;
  }
  std::vector<double> points;
  std::string sFailure;
  {
    py::gil_scoped_release release;
    CoreSession session;
    if (!ChooseStartingEnvelope(chosen, points)) sFailure = session.Text();
  }
  if (!sFailure.empty()) throw py::value_error(sFailure);
  return py::array_t<double>(static_cast<py::ssize_t>(points.size()), points.data());
}

py::list ShapeNames() {
  py::list names;
  for (const EnvelopeShapeName& shape : kEnvelopeShapes) names.append(shape.pszName);
  return names;
}
