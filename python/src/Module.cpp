// The Python module over the core: the command line's jobs on numpy arrays. tamborel/__init__.py gives
// them their keyword signatures and adds the transform class.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "python/src/Jobs.h"

namespace py = pybind11;

PYBIND11_MODULE(_tamborel, m) {
  m.doc() = "Tamborel's rhythm, create and envelope jobs over numpy arrays";
  m.def("rhythm", &RhythmJob, py::arg("samples"), py::arg("rate"), py::arg("settings"));
  m.def("check_settings", &CheckRhythmSettings, py::arg("settings"));
  m.def("create", &CreateJob, py::arg("duration"), py::arg("freq"), py::arg("band"), py::arg("seed"),
        py::arg("rate"), py::arg("bits"));
  m.def("envelope_from_sound", &EnvelopeFromSoundJob, py::arg("samples"), py::arg("rate"), py::arg("period"),
        py::arg("bpm"), py::arg("note"), py::arg("channel"));
  m.def("envelope", &EnvelopeJob, py::arg("source"));
  m.def("shapes", &ShapeNames);
  m.def("read_preset", &ReadPresetJob, py::arg("path"));
  m.def("write_preset", &WritePresetJob, py::arg("path"), py::arg("settings"));
  m.def("write", &WriteJob, py::arg("path"), py::arg("samples"), py::arg("rate"), py::arg("bits"),
        py::arg("format"));
}
