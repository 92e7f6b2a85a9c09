#pragma once

#include <optional>

#include "cli/RhythmRun.h"

// The rhythm subcommand's command line: its help and its options, read into a run.

// What rhythm --help shows; a usage error shows its synopsis.
extern const char* const kRhythmUsage;

// Reads the words after "rhythm" into run: the defaults, then --preset's settings, then the options
// given, and seeds the random source. No value: the run goes on; otherwise the exit status, after the
// help, the usage error or the message.
std::optional<int> ReadRhythmOptions(int argc, char** argv, RhythmRun& run);
