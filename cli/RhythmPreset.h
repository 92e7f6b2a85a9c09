#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "cli/RhythmSettings.h"
#include "platform/FileOutcome.h"

// Preset files: the settings of a rhythm run as one JSON object, e.g.
//   {"tamborel_preset": 1, "kind": "Amp+Det", "period": 0.25, "max_delay_ms": 100.0, "time_dev_pct": 10.0,
//    "magn_dev_pct": 10.0, "mod_freq": 100.0, "mod_band": 40.0, "passes": 1, "seed": 1234567,
//    "channel": "all", "bits": 16, "normalize": "peak", "dither": false, "envelope": [370 numbers]}
// The numbers that are typed as text elsewhere hold the single-precision values the run used, written in
// full double precision, so that reading them back gives the same bits.

enum class PresetReadResult {
  Ok,
  CannotRead,  // the file cannot be opened or read: the cause is in sError
  Invalid,     // not JSON, not an object, an unknown key or a bad value: the reason is in sError
};

// Every key of the file replaces its setting; a missing key keeps it. Anything but Ok leaves the settings
// as they were. For Invalid, sError starts "preset FILE: " and names the key or the position in the file.
PresetReadResult ReadPreset(const std::string& sFile, RhythmSettings& settings, std::string& sError);

// The same for settings given as a parsed object (the Python module's keywords), each key read as the
// file's; sError then starts with sPrefix. Not an object gives Invalid.
PresetReadResult ReadPresetObject(const nlohmann::json& preset, const std::string& sPrefix, RhythmSettings& settings,
                                  std::string& sError);

// The settings as a preset file's text (every key; the seed only when there is one).
std::string PresetText(const RhythmSettings& settings);
