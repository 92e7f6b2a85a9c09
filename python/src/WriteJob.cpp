/*
 * Writes a numpy array to a sound file. Arguments are checked and the output chosen under the GIL;
 * conversion to planar doubles and writing run without it. Non-finite samples and write failures
 * found there are noted in locals and raised once the GIL is held again.
 */
#include <cmath>

#include "cli/ResultFrames.h"
#include "cli/SoundOutput.h"
#include "python/src/CoreSession.h"
#include "python/src/Jobs.h"
#include "python/src/SamplesIn.h"
#include "python/src/SettingsIn.h"
#include "python/src/Warnings.h"

namespace py = pybind11;

void WriteJob(const std::string& sPath, const py::array& samples, std::int64_t iRate, const py::handle& bits,
              const py::handle& format) {
  const SamplesView view = ViewSamples(samples);
  const int iCheckedRate = CheckedRate(iRate);
  // The samples at their own level: 16-bit s stays s, 24 bits take s x 256, float s / 32768.
  OutputWords words;
  words.sNormalize = "off";
  const OutputChoice output = OutputChoiceOf(format, bits, sPath, words);

  std::string sFailure;
  bool bNotFinite = false;
  std::int64_t nClipped = 0;
  {
    // No Python call may be made in this block, not even to set an error.
    py::gil_scoped_release release;
    const PlanarSound planar = PlanarFromSamples(view, iCheckedRate);
    std::vector<const double*> channels;
    // The frames read through these pointers, so planar must outlive them.
    for (const std::vector<double>& channel : planar.channels) channels.push_back(channel.data());
    ResultFrames<double> frames(channels, planar.Frames(), output, 0);
    if (!frames.IsUsable())  // all zeros are written; NaN or infinity would be written as zeros
      for (const std::vector<double>& channel : planar.channels)
        for (double d : channel) bNotFinite = bNotFinite || !std::isfinite(d);
    // With NaN or infinity present WriteSound is never reached.
    if (!bNotFinite) {
      CoreSession session;
      // The failure text is fetched while the session still exists.
      if (!WriteSound(sPath, output, iCheckedRate, planar.Channels(), planar.Frames(), frames))
        sFailure = session.Text();
      nClipped = frames.Clipped();
    }
  }
  if (bNotFinite) throw py::value_error("samples: NaN or infinity cannot be written");
  if (!sFailure.empty()) {
    PyErr_SetString(PyExc_OSError, sFailure.c_str());
    throw py::error_already_set();
  }
  WarnAll({}, nClipped);
}
