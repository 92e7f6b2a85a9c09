#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <nlohmann/json.hpp>
#include <string>

#include "cli/OutputChoice.h"
#include "cli/RhythmRun.h"
#include "cli/RhythmSettings.h"

// A rhythm run's settings from Python keywords: the preset's keys (read by the preset reader, so a preset's
// dict passes with **), and the command line's other settings: bpm and note, envelope as a shape name or an
// envelope file (370 numbers are the preset's key), shape, threads and format (the container the result
// would go to, which decides between the window's pass and the full-resolution one, as -o does). A key
// given None keeps its default. ValueError with the command line's reason for anything it would refuse.
struct RhythmRequest {
  RhythmSettings settings;
  EnvelopeSource envelope;
  OutputChoice output;
};

RhythmRequest ReadRhythmRequest(const pybind11::dict& keywords);

// The output as the command line chooses it from --format, --bits (None: the words' own) and the
// output's name ("-": standard output, a WAV unless format says otherwise); ValueError with its usage
// error. words take the bits given.
OutputChoice OutputChoiceOf(const pybind11::handle& format, const pybind11::handle& bits, const std::string& sOut,
                            OutputWords& words);

// A Python value as JSON for the preset reader: bool, int, float (numpy's scalars too), str, and
// sequences of them; anything else as null, which every key refuses with what it should be.
nlohmann::json JsonOf(const pybind11::handle& value);

// A whole number as the command line counts it, iMin to iMax; ValueError "NAME: V is not a whole number
// from MIN to MAX" otherwise.
std::int64_t WholeNumber(const char* pszName, const pybind11::handle& value, std::int64_t iMin, std::int64_t iMax);
// A number as a typed field holds it (single precision); ValueError when it is none.
float FieldNumber(const char* pszName, const pybind11::handle& value);
// The period of bpm and note ("1/4" when None): (240 / bpm) x note, as a typed period; ValueError for a
// note word the command line does not take, or "Wrong BPM value.".
float PeriodOfTempo(const pybind11::handle& bpm, const pybind11::handle& note);
