#pragma once

#include <functional>
#include <string>

#include "cli/RhythmPasses.h"
#include "cli/RhythmRun.h"

// Writes what a run made: the sound to -o, the envelope after the last pass to --save-envelope, the
// settings to --write-preset. Every file is made aside first and they replace their targets only once
// all of them are made, so a failure replaces none (standard output, which cannot wait, is written after
// the files are made and before they are put in place). False after "Can not create NAME". The clipped
// samples are told once everything is written.
bool WriteRhythmResult(const RhythmRun& run, RhythmResult& result);

// The same files for a sound that put writes: to the writer it is given, or to standard output (after its
// own message on a failure) when that is null. Called once. The clipped samples are the caller's to tell.
class SafeFileWriter;
using PutSound = std::function<bool(SafeFileWriter* pWriter, std::string& sReason)>;
bool WriteRunFiles(const RhythmRun& run, const SeamlessCo& envelope, const PutSound& put);
