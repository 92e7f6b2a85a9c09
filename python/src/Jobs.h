#pragma once

#include <pybind11/numpy.h>

#include <string>

// The command line's jobs for Python, each a function of the module. They raise ValueError for a setting
// or a sound the command line would refuse, TypeError for an array of the wrong kind, OSError for a file
// that cannot be read or made, with the command line's messages; its plain notes (a silent pass, clipped
// samples) become warnings.

// rhythm: the pass over the samples as tamborel-cli rhythm makes it of the same samples in a file.
pybind11::array RhythmJob(const pybind11::array& samples, std::int64_t iRate, const pybind11::dict& settings);
// The settings as the run would take them, checked; nothing is run.
void CheckRhythmSettings(const pybind11::dict& settings);

// create: a source sound, mono.
pybind11::array CreateJob(const pybind11::handle& duration, const pybind11::handle& freq, const pybind11::handle& band,
                          const pybind11::handle& seed, const pybind11::handle& rate, const pybind11::handle& bits);

// envelope --from-sound: the 370 points of the sound's rhythm.
pybind11::array EnvelopeFromSoundJob(const pybind11::array& samples, std::int64_t iRate, const pybind11::handle& period,
                                     const pybind11::handle& bpm, const pybind11::handle& note,
                                     const pybind11::handle& channel);
// envelope --test / --shape / --from: the 370 points of a shape or an envelope file.
pybind11::array EnvelopeJob(const pybind11::handle& source);
pybind11::list ShapeNames();

// The settings of a preset file over the defaults, as a dict of its keys.
pybind11::dict ReadPresetJob(const std::string& sPath);
// The settings as --write-preset writes them (bpm, shape or envelope file resolved).
void WritePresetJob(const std::string& sPath, const pybind11::dict& settings);

// A sound file as the command line writes its results: the format from the extension (or format), the
// depth from bits, the samples at their own level (float in -1..1, int16 as 16-bit steps).
void WriteJob(const std::string& sPath, const pybind11::array& samples, std::int64_t iRate,
              const pybind11::handle& bits, const pybind11::handle& format);
