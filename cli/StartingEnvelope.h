#pragma once

#include <vector>

#include "cli/RhythmRun.h"

class TConsoleMessages;

// The envelope a run starts from, every point and the seam, into envelope: the window's starting one (369
// points at 0.5 and the seam) or, when source names none, the preset's that envelope already holds; a
// test pattern, a shape or an envelope file brought onto the window's; or a loop's groove at the period
// fPeriod (its channels' sum, the gain law's values). False after "Can not import FILE (...)" or the loop's
// message. A loop is read only through the command line's messages (pMessages, which tell standard input
// by its name); without them a loop is refused.
bool ChooseStartingEnvelope(const EnvelopeSource& source, float fPeriod, TConsoleMessages* pMessages,
                            std::vector<double>& envelope);
