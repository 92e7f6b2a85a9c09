#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/ChannelRequest.h"
#include "cli/MusicalTime.h"
#include "cli/OutputChoice.h"
#include "rhythm/RhythmCommand.h"

// Every setting of a rhythm run, the one record of them: the defaults, then a preset's values, then the
// options given are read into it, the passes run from it and --write-preset writes it, so that a setting
// kept anywhere else could not slip out of the preset. The thread count is held for the pass but is no
// preset key: it never changes a bit.
struct RhythmSettings {
  RhythmCommandInput input;           // period, timing, max. delay, deviations, kind; the pass's threads
  MusicalTempo tempo;                 // the tempo the period came from, when it came from one
  float fModFreq = 100, fModBand = 40;  // the Model dialog's values, Hz
  std::int64_t iPasses = 1;
  std::optional<std::uint32_t> seed;  // absent until drawn or given
  std::string sChannel = "all";       // the word --channel takes (a one-channel file ignores it)
  std::vector<double> envelope;       // every point, seam included, before the first pass; empty: not chosen yet
  OutputWords output{""};             // how the result is written; its depth the input's until given
};

// The envelope of the command line: the strip's 369 editable points and the seam.
constexpr int kEnvelopePoints = 369;

// The deepest gain law a run may ask for, percent.
constexpr float kMaxDepthPct = 1000;

// The most passes a run may ask for.
constexpr std::int64_t kMaxPasses = 1000000;

// The dither's seed, from the run's seed, apart from the rhythm's draws.
inline std::uint64_t DitherSeed(const RhythmSettings& settings) {
  return 0xD1B54A32D192ED03ull ^ settings.seed.value_or(0);
}

// Whether sWord is one that --bits ("16", "24", "32", "float") or --normalize ("peak", "off") takes.
bool IsBitsWord(const std::string& sWord);
bool IsNormalizeWord(const std::string& sWord);
