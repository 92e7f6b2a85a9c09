#pragma once

#include <vector>

#include "cli/RhythmRun.h"

// The envelope a run starts from, every point and the seam, into envelope: the window's starting one (369
// points at 0.5 and the seam) or, when source names none, the preset's that envelope already holds; a
// test pattern, a shape or an envelope file brought onto the window's. False after "Can not import FILE
// (...)".
bool ChooseStartingEnvelope(const EnvelopeSource& source, std::vector<double>& envelope);
