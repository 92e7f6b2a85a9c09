#pragma once

#include <string>

#include "cli/ChannelRequest.h"

class SeamlessCo;
class TConsoleMessages;

// How a loop's levels become the envelope's values.
enum class LoopLevels {
  GainLaw,  // the value the rhythm pass's gain turns back into the bin's level (at depth 100)
  Linear,   // the level itself, the highest 1 (the former law)
};

// The rhythm of a loop (a path, or "-" for standard input) as the envelope's editable points, at a period
// of fPeriod seconds: the channel asked for, or the channels' sum for All, read at full resolution in any
// format the command line reads, through EnvelopeFromSound. The seam keeps its value. False after a
// message ("Wrong period value.", the reader's, or why the loop gives no envelope).
bool EnvelopeFromLoop(const std::string& sLoop, float fPeriod, const ChannelRequest& request, LoopLevels eLevels,
                      TConsoleMessages& messages, SeamlessCo& envelope);
