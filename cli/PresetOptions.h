#pragma once

#include "cli/RhythmSettings.h"

class CliArguments;

// The rhythm subcommand's --preset and --write-preset.

// --preset FILE: the file's settings over the defaults. A bad preset is a usage error left in args
// (true); false only when the file cannot be read, after "Can not load FILE".
bool ReadPresetOption(CliArguments& args, RhythmSettings& settings);

// --write-preset FILE needs a file name that is none of the run's other files (the input, -o,
// --save-envelope), as it would replace one of them. A usage error in args.
void CheckWritePresetOption(CliArguments& args);

