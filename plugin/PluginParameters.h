#pragma once

// The plugin's parameters, in the order the host lists them. Names, units and defaults follow the command
// line's options (--kind, --period, --max-delay, --time-dev, --magn-dev, --mod-freq, --mod-band, --seed,
// --shape); the output gain is the plugin's own, since a stream removes no mean and normalises nothing.
enum PluginParameter : unsigned {
  ppKind = 0,     // 0..5, the modulation kinds
  ppPeriod,       // seconds
  ppMaxDelay,     // milliseconds
  ppTimeDev,      // percent
  ppMagnDev,      // percent
  ppModFreq,      // Hz, the Frequency kinds' modulator
  ppModBand,      // Hz
  ppSeed,         // the random source's seed at every reset
  ppGain,         // output gain, dB
  ppShape,        // the envelope's built-in shape, 0..8 in the order of --shape
  ppCount
};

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
    {"period", "Period", "s", 0.01f, 30, 1, false},
    {"max_delay", "Max delay", "ms", 0, 1000, 100, false},
    {"time_dev", "Time deviation", "%", 0, 100, 10, false},
    {"magn_dev", "Magnitude deviation", "%", 0, 100, 10, false},
    {"mod_freq", "Modulator frequency", "Hz", 0, 20000, 100, false},
    {"mod_band", "Modulator band", "Hz", 0, 20000, 40, false},
    {"seed", "Seed", "", 0, 16777215, 1234567, true},
    {"gain", "Output gain", "dB", -60, 24, 0, false},
    {"shape", "Shape", "", 0, 8, 0, true},
};
