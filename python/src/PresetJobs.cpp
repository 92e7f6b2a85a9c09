/*
 * Turns a preset file into a dict and a dict of settings into a preset file. Both directions meet
 * in PresetText: reading passes its JSON text to Python's json module, writing puts it in the
 * file. File errors become OSError, other refusals ValueError.
 */
#include <string>

#include "cli/CannotCreate.h"
#include "cli/RhythmPreset.h"
#include "cli/StartingEnvelope.h"
#include "platform/SafeFileWriter.h"
#include "platform/TMessages.h"
#include "python/src/CoreSession.h"
#include "python/src/Jobs.h"
#include "python/src/SettingsIn.h"

namespace py = pybind11;

py::dict ReadPresetJob(const std::string& sPath) {
  RhythmSettings settings;
  std::string sError;
  PresetReadResult eResult;
  {
    py::gil_scoped_release release;
    CoreSession session;
    eResult = ReadPreset(sPath, settings, sError);
    if (eResult == PresetReadResult::CannotRead) {
      // Only an unreadable file goes through the session, which adds the path to the cause. Other
      // failures keep the text ReadPreset left in sError.
      Messages().FileErrorBox("Can not load ", sPath, sError);
      sError = session.Text();
    }
  }
  if (eResult == PresetReadResult::CannotRead) {
    PyErr_SetString(PyExc_OSError, sError.c_str());
    throw py::error_already_set();
  }
  if (eResult != PresetReadResult::Ok) throw py::value_error(sError);
  return py::module_::import("json").attr("loads")(PresetText(settings));
}

void WritePresetJob(const std::string& sPath, const py::dict& keywords) {
  RhythmRequest request = ReadRhythmRequest(keywords);
  std::string sFailure;
  bool bFileFailed = false;
  {
    py::gil_scoped_release release;
    CoreSession session;
    // Every setting a run would start from, as --write-preset writes them: the envelope always.
    if (!ChooseStartingEnvelope(request.envelope, request.settings.envelope)) {
      sFailure = session.Text();
    } else {
      const std::string sText = PresetText(request.settings);
      // The writer is made only once the envelope is settled, so a refused envelope leaves the
      // path alone.
      SafeFileWriter writer(sPath.c_str());
      if (writer.IsOpen()) writer.Write(sText.data(), sText.size());
      // A writer that did not open skips the write but still comes here: Commit's outcome is the
      // one test for failure.
      if (const FileOutcome written = writer.Commit(); !written) {
        ReportCannotCreate(sPath, written.sCause);
        sFailure = session.Text();
        bFileFailed = true;
      }
    }
  }
  if (bFileFailed) {
    // PyErr_SetString needs the GIL, so the error is set after the scope that released it;
    // error_already_set then carries it out.
    PyErr_SetString(PyExc_OSError, sFailure.c_str());
    throw py::error_already_set();
  }
  if (!sFailure.empty()) throw py::value_error(sFailure);
}
