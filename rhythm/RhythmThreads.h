#pragma once

// How many threads a rhythm pass may take (RhythmParameters::iThreads): each worker holds its own scratch
// slices, so the count is bounded; any count gives the same bits.
constexpr int kMaxRhythmThreads = 256;

// The count a pass takes unless told otherwise: one a core, within 1..kMaxRhythmThreads.
int DefaultRhythmThreads();
