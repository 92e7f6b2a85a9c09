#pragma once

#include <string>

#include "soundfile/SampleCoding.h"

class CliArguments;

// Depth, level and dither as a run's settings hold them: the words --bits and --normalize take, and
// whether --dither is given. The container follows the output's name, so it is none of them.
struct OutputWords {
  std::string sBits = "16";
  std::string sNormalize = "peak";
  bool bDither = false;
};

// The options --format NAME, --bits 16|24|32|float, --normalize peak|off and --dither, those of them the
// subcommand knows, with the output's name sOut: the container is --format's, else the extension's (no
// extension and standard output: WAV). The options given replace their words; choice follows the words.
// False on a usage error, recorded in args.
bool ReadOutputChoice(CliArguments& args, const std::string& sOut, OutputWords& words, OutputChoice& choice);
// The same from the default words.
bool ReadOutputChoice(CliArguments& args, const std::string& sOut, OutputChoice& choice);
