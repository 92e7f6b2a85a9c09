#pragma once

#include "cli/RhythmPasses.h"
#include "cli/RhythmRun.h"

// Writes what a run made: the sound to -o, the envelope after the last pass to --save-envelope, the
// settings to --write-preset. Every file is made aside first and they replace their targets only once
// all of them are made, so a failure replaces none (standard output, which cannot wait, is written after
// the files are made and before they are put in place). False after "Can not create NAME". The clipped
// samples are told once everything is written.
bool WriteRhythmResult(const RhythmRun& run, RhythmResult& result);
