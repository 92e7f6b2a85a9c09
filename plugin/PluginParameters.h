#pragma once

// The plugin's parameters, in the order the host lists them. Names, units and defaults follow the command
// line's options (--kind, --period, --bpm/--note, --max-delay, --time-dev, --magn-dev, --mod-freq,
// --mod-band, --seed, --shape); the output gain is the plugin's own, since a stream removes no mean and
// normalises nothing.
enum PluginParameter : unsigned {
  ppKind = 0,     // 0..5, the modulation kinds
  ppSync,         // 0: the period in seconds; 1: a note value of the host's tempo, on its grid
  ppPeriod,       // seconds, with sync off
  ppNote,         // with sync on: an index into kNoteValues
  ppMaxDelay,     // milliseconds
  ppTimeDev,      // percent
  ppMagnDev,      // percent
  ppModFreq,      // Hz, the Frequency kinds' modulator
  ppModBand,      // Hz
  ppSeed,         // the random source's seed at every reset
  ppGain,         // output gain, dB
  ppShape,        // the envelope: the built-in shapes 0..8 in the order of --shape, then kShapeFromFile
  ppCount
};

// The shape entry that plays the envelope held in the plugin's state (set from a file, kept with the session).
inline constexpr int kShapeFromFile = 9;

struct PluginParameterInfo {
  const char* pszSymbol;
  const char* pszName;
  const char* pszUnit;
  float fMin, fMax, fDefault;
  bool bInteger;
};

// Seeds run up to 2^24 - 1: every integer up to there survives the hosts' single-precision values.
inline constexpr PluginParameterInfo kPluginParameters[ppCount] = {
    {"kind", "Kind", "", 0, 5, 2, true},
    {"sync", "Tempo sync", "", 0, 1, 0, true},
    {"period", "Period", "s", 0.01f, 30, 1, false},
    {"note", "Note value", "", 0, 17, 6, true},
    {"max_delay", "Max delay", "ms", 0, 1000, 100, false},
    {"time_dev", "Time deviation", "%", 0, 100, 10, false},
    {"magn_dev", "Magnitude deviation", "%", 0, 100, 10, false},
    {"mod_freq", "Modulator frequency", "Hz", 0, 20000, 100, false},
    {"mod_band", "Modulator band", "Hz", 0, 20000, 40, false},
    {"seed", "Seed", "", 0, 16777215, 1234567, true},
    {"gain", "Output gain", "dB", -60, 24, 0, false},
    {"shape", "Shape", "", 0, 9, 0, true},
};

// The note values of the sync, as fractions of a whole note: 1 to 1/32, each plain, dotted and triplet.
struct SyncNote {
  const char* pszName;
  double dWholes;
};
inline constexpr SyncNote kNoteValues[18] = {
    {"1", 1.0},          {"1 dotted", 1.5},           {"1 triplet", 2.0 / 3},
    {"1/2", 0.5},        {"1/2 dotted", 0.75},        {"1/2 triplet", 1.0 / 3},
    {"1/4", 0.25},       {"1/4 dotted", 0.375},       {"1/4 triplet", 1.0 / 6},
    {"1/8", 0.125},      {"1/8 dotted", 0.1875},      {"1/8 triplet", 1.0 / 12},
    {"1/16", 0.0625},    {"1/16 dotted", 0.09375},    {"1/16 triplet", 1.0 / 24},
    {"1/32", 0.03125},   {"1/32 dotted", 0.046875},   {"1/32 triplet", 1.0 / 48},
};

// A note value's length in seconds at a tempo of dBpm quarter notes per minute, as the command line's
// --bpm and --note count it.
inline double NoteSeconds(int iNote, double dBpm) {
  const int i = iNote < 0 ? 0 : iNote > 17 ? 17 : iNote;
  return kNoteValues[i].dWholes * 240.0 / dBpm;
}
