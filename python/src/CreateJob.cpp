/*
 * Makes a mono source sound from Python's settings and returns it as a one-dimensional array. The
 * settings are read while the GIL is held; the sound is then made with it released and inside a
 * CoreSession. A failure leaves that scope as text and is raised afterwards.
 */
#include <random>

#include "block/Block.h"
#include "cli/ResultFrames.h"
#include "platform/TMessages.h"
#include "python/src/CoreSession.h"
#include "python/src/Jobs.h"
#include "python/src/SamplesOut.h"
#include "python/src/SettingsIn.h"
#include "signal/WaveSignal.h"
#include "source/CreateCommand.h"
#include "source/RandomSource.h"

namespace py = pybind11;

py::array CreateJob(const py::handle& duration, const py::handle& freq, const py::handle& band, const py::handle& seed,
                    const py::handle& rate, const py::handle& bits) {
  // The window's remembered values, read as its Model dialog reads them: single precision, then double.
  const double dDuration = FieldNumber("duration", duration), dFreq = FieldNumber("freq", freq),
               dBand = FieldNumber("band", band);
  const double dRate = static_cast<double>(WholeNumber("rate", rate, 1, 1000000));
  OutputWords words;
  const OutputChoice output = OutputChoiceOf(py::none(), bits, "-", words);
  const std::uint32_t uSeed = seed.is_none() ? static_cast<std::uint32_t>(std::random_device()())
                                             : static_cast<std::uint32_t>(WholeNumber("seed", seed, 0, UINT32_MAX));
  if (const std::string sRefusal = CreateCommand::RefuseDurationAt(dDuration, dRate); !sRefusal.empty())
    throw py::value_error(sRefusal);

  SamplesOut out;
  std::string sFailure;
  {
    py::gil_scoped_release release;
    CoreSession session;
    // Seeded inside the session: the generator continues this sequence, and a job running between
    // the two would draw from it.
    RandomSource::Seed(uSeed);
    GeneratorResult eResult;
    if (output.IsWindowProgramWav()) {  // the window's sound
      WaveSignal signal(nullptr);
      eResult = CreateCommand::Fill(signal, dDuration, dFreq, dBand, nullptr, GeneratorSeeding::ContinueSequence, dRate);
      if (eResult == GeneratorResult::Ok) out = SamplesOut::FromSignal(signal);
    } else {
      Block block;
      // The other output forms take the block's doubles through ResultFrames, which brings them to
      // the chosen depth.
      eResult = CreateCommand::Generate(block, dDuration, dFreq, dBand, nullptr, GeneratorSeeding::ContinueSequence,
                                        dRate);
      if (eResult == GeneratorResult::Ok) {
        ResultFrames<double> frames({block.Data()}, block.GetSize(), output, 0);
        out = SamplesOut::FromFrames(frames, output.eDepth, 1, block.GetSize());
      }
    }
    if (eResult != GeneratorResult::Ok) {
      // The session is the message sink here, so the text comes back through session.Text(), which
      // is never empty. A non-empty sFailure can therefore stand for failure below.
      Messages().ErrorBox(GeneratorMessage(eResult));
      sFailure = session.Text();
    }
  }
  if (!sFailure.empty()) throw py::value_error(sFailure);
  return out.ToArray(true);
}
