/*
 * Sorts the keywords of a Python call into a RhythmRequest. ReadRhythmRequest sets aside the few
 * keywords that the preset reader does not get, turns the rest into one JSON object with JsonOf,
 * and has ReadPresetObject fill the settings from it. The tempo, envelope source, threads and
 * output are applied after that, on top of the settings just read. Refusals made here are thrown
 * as ValueError, so the GIL must be held throughout.
 */
#include "python/src/SettingsIn.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/CliArguments.h"
#include "cli/MusicalTime.h"
#include "cli/RhythmPreset.h"
#include "rhythm/EnvelopeShapes.h"
#include "rhythm/RhythmThreads.h"

namespace py = pybind11;
using nlohmann::json;

namespace {

// The repr rather than the plain text, so that a message tells the string '4' from the number 4.
std::string Shown(const py::handle& value) { return py::str(py::repr(value)); }

// With both arguments None nothing is assigned, and request.envelope keeps its defaults.
void ReadEnvelopeSource(const py::handle& envelope, const py::handle& shape, RhythmRequest& request) {
  if (!envelope.is_none() && !shape.is_none()) throw py::value_error("envelope and shape exclude each other");
  if (!shape.is_none()) {
    EnvelopeShape eShape;
    // The type is tested before the cast, so a number given as shape gets this ValueError and not
    // a cast error.
    if (!py::isinstance<py::str>(shape) || !EnvelopeShapeFromName(shape.cast<std::string>(), eShape))
      throw py::value_error("shape: unknown shape " + Shown(shape));
    request.envelope.eOrigin = EnvelopeSource::Origin::Shape;
    request.envelope.eShape = eShape;
  } else if (py::isinstance<py::str>(envelope)) {  // a shape's name, else an envelope file
    const std::string sText = envelope.cast<std::string>();
    // A shape's name wins over a file of the same name; a path object is the way to name such a
    // file, as it skips this lookup.
    if (EnvelopeShapeFromName(sText, request.envelope.eShape)) {
      request.envelope.eOrigin = EnvelopeSource::Origin::Shape;
    } else {
      request.envelope.eOrigin = EnvelopeSource::Origin::File;
      request.envelope.sFile = sText;
    }
  } else if (py::isinstance(envelope, py::module_::import("os").attr("PathLike"))) {
    request.envelope.eOrigin = EnvelopeSource::Origin::File;
    request.envelope.sFile = py::str(py::module_::import("os").attr("fspath")(envelope));
  }
}

}  // namespace

OutputChoice OutputChoiceOf(const py::handle& format, const py::handle& bits, const std::string& sOut,
                            OutputWords& words) {
  std::vector<std::string> given;
  // The values pass as text, as if typed: bits=24 becomes the two words --bits 24.
  if (!format.is_none()) given.insert(given.end(), {"--format", py::str(format)});
  if (!bits.is_none()) given.insert(given.end(), {"--bits", py::str(bits)});
  std::vector<char*> argv;
  // The pointers are taken only once given is complete, since a later insert could move the
  // strings. given must outlive args for the same reason.
  for (std::string& s : given) argv.push_back(s.data());
  CliArguments args({{"--format", true}, {"--bits", true}}, static_cast<int>(argv.size()), argv.data());
  OutputChoice choice;
  if (!ReadOutputChoice(args, sOut, words, choice)) throw py::value_error(args.Error());
  return choice;
}

json JsonOf(const py::handle& value) {
  // Tested before the integers: a Python bool is an int too, and True would otherwise become 1.
  if (py::isinstance<py::bool_>(value) || py::isinstance(value, py::module_::import("numpy").attr("bool_")))
    return value.cast<bool>();
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  if (py::hasattr(value, "__index__") && !py::isinstance<py::float_>(value)) {
    // PyNumber_Index returns a new reference, hence the steal, or null with the Python error
    // already set.
    const py::object i = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!i) throw py::error_already_set();
    int iOverflow = 0;
    const long long ll = PyLong_AsLongLongAndOverflow(i.ptr(), &iOverflow);
    // Zero and above are stored unsigned, below zero signed, so callers such as WholeNumber must
    // accept both kinds.
    if (iOverflow == 0) return ll >= 0 ? json(static_cast<std::uint64_t>(ll)) : json(static_cast<std::int64_t>(ll));
    if (iOverflow > 0) {
      // From 2^63 to 2^64 - 1 the value still fits unsigned. Above that the call leaves a Python
      // error pending, which has to be cleared before returning normally.
      const unsigned long long ull = PyLong_AsUnsignedLongLong(i.ptr());
      if (!PyErr_Occurred()) return static_cast<std::uint64_t>(ull);
      PyErr_Clear();
    }
    return iOverflow > 0 ? HUGE_VAL : -HUGE_VAL;  // beyond every key's range: refused as a number
  }
  if (py::hasattr(value, "__float__")) return py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
  if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value) || py::isinstance<py::array>(value)) {
    json list = json::array();
    for (const py::handle item : value) list.push_back(JsonOf(item));
    return list;
  }
  return nullptr;
}

// Goes by the JSON kind, not the value: 3 passes, while 3.0, True and "3" are refused.
std::int64_t WholeNumber(const char* pszName, const py::handle& value, std::int64_t iMin, std::int64_t iMax) {
  const json number = JsonOf(value);
  const bool bWhole = number.is_number_unsigned() || number.is_number_integer();
  // 2^63 and above is held at INT64_MAX, since a plain conversion would wrap to a negative number.
  // The 0 for a value that is not whole is never returned, as bWhole is tested too.
  const std::int64_t i = number.is_number_unsigned() && number.get<std::uint64_t>() > INT64_MAX
                             ? INT64_MAX
                             : (bWhole ? number.get<std::int64_t>() : 0);
  if (!bWhole || i < iMin || i > iMax)
    throw py::value_error(std::string(pszName) + ": " + Shown(value) + " is not a whole number from " +
                          std::to_string(iMin) + " to " + std::to_string(iMax));
  return i;
}

// Infinity and NaN count as numbers here; a caller that needs a finite value checks for itself, as
// PeriodOfTempo does.
float FieldNumber(const char* pszName, const py::handle& value) {
  const json number = JsonOf(value);
  if (!number.is_number()) throw py::value_error(std::string(pszName) + ": " + Shown(value) + " is not a number");
  return static_cast<float>(number.get<double>());
}

// A whole note is four beats of 60 / bpm seconds, hence 240: 120 bpm with 1/4 gives 240 / 120 x
// 0.25 = 0.5 seconds.
float PeriodOfTempo(const py::handle& bpm, const py::handle& note) {
  const float fBpm = FieldNumber("bpm", bpm);
  double dNote = 0.25;
  if (!note.is_none() && (!py::isinstance<py::str>(note) || !NoteValue(note.cast<std::string>(), dNote)))
    throw py::value_error("note: " + Shown(note) + " is not 1, 1/2, 1/4, 1/8, 1/16 or 1/32 (with t or . after it)");
  // Written as a negated comparison so that NaN is refused along with zero and negative tempos.
  if (!(fBpm > 0) || !std::isfinite(fBpm)) throw py::value_error("Wrong BPM value.");
  return static_cast<float>(240.0 / fBpm * dNote);
}

RhythmRequest ReadRhythmRequest(const py::dict& keywords) {
  RhythmRequest request;
  RhythmSettings& settings = request.settings;
  json preset = json::object();
  py::object bpm = py::none(), note = py::none(), shape = py::none(), threads = py::none(), format = py::none();
  py::object envelope = py::none();
  for (const auto& [key, value] : keywords) {
    const std::string sKey = py::str(key);
    if (value.is_none()) continue;
    if (sKey == "bpm") bpm = py::reinterpret_borrow<py::object>(value);
    else if (sKey == "note") note = py::reinterpret_borrow<py::object>(value);
    else if (sKey == "shape") shape = py::reinterpret_borrow<py::object>(value);
    else if (sKey == "threads") threads = py::reinterpret_borrow<py::object>(value);
    else if (sKey == "format") format = py::reinterpret_borrow<py::object>(value);
    else if (sKey == "envelope" && (py::isinstance<py::str>(value) ||
                                    py::isinstance(value, py::module_::import("os").attr("PathLike"))))
      envelope = py::reinterpret_borrow<py::object>(value);
    else {
      if (sKey == "envelope") envelope = py::reinterpret_borrow<py::object>(value);
      // Keys not singled out above land here, misspelt ones included, and are left to the preset
      // reader to judge.
      preset[sKey] = JsonOf(value);
    }
  }
  std::string sError;
  if (ReadPresetObject(preset, "", settings, sError) != PresetReadResult::Ok) throw py::value_error(sError);

  if (!note.is_none() && bpm.is_none()) throw py::value_error("note needs bpm");
  if (!bpm.is_none()) {
    if (preset.contains("period")) throw py::value_error("bpm and period exclude each other");
    // Set after the preset is read, so the tempo's period replaces whatever the settings hold by
    // then.
    settings.input.fPeriod = PeriodOfTempo(bpm, note);
  }
  // An envelope given as numbers has been read with the preset, so None is passed in its place.
  // ReadEnvelopeSource then cannot see the clash with shape, which is why the next line tests it.
  ReadEnvelopeSource(preset.contains("envelope") ? py::none() : envelope, shape, request);
  if (preset.contains("envelope") && !shape.is_none()) throw py::value_error("envelope and shape exclude each other");
  settings.input.iThreads =
      threads.is_none() ? DefaultRhythmThreads() : static_cast<int>(WholeNumber("threads", threads, 1, kMaxRhythmThreads));
  // bits is None because a bits keyword went into the preset with the other keys. settings.output
  // must therefore be filled by the preset before this call.
  request.output = OutputChoiceOf(format, py::none(), "-", settings.output);
  return request;
}
