#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/ChannelRequest.h"
#include "rhythm/RhythmCommand.h"

// Every setting that shapes the result of a rhythm run, as the run used it: the defaults, then a
// preset's values, then the options given. The thread count is not one of them: it never changes a bit.
struct RhythmSettings {
  RhythmCommandInput input;           // period, max. delay, deviations, kind (its iThreads is not kept)
  float fModFreq = 100, fModBand = 40;  // the Model dialog's values, Hz
  std::int64_t iPasses = 1;
  std::optional<std::uint32_t> seed;  // absent until drawn or given
  std::string sChannel = "all";       // the word --channel takes (a one-channel file ignores it)
  std::vector<double> envelope;       // every point, seam included; empty: the flat starting envelope
  // How the result is written, as the words --bits and --normalize take and --dither; the container
  // follows the output's name, so it is not a setting.
  std::string sBits = "16";
  std::string sNormalize = "peak";
  bool bDither = false;
};

// The envelope of the command line: the strip's 369 editable points and the seam.
constexpr int kEnvelopePoints = 369;

// The most passes a run may ask for.
constexpr std::int64_t kMaxPasses = 1000000;

// The channel a --channel word keeps: "left" 0, "right" 1 (of a two-channel file, as the window's dialog),
// a number N from 1 to 1024 the channel N - 1; -1 for any other word.
int ChannelIndex(const std::string& sWord);
// The words --channel takes, for messages (ChannelRequestFromWord's).
extern const char* const kChannelWords;

// Whether sWord is one that --bits ("16", "24", "32", "float") or --normalize ("peak", "off") takes.
bool IsBitsWord(const std::string& sWord);
bool IsNormalizeWord(const std::string& sWord);
