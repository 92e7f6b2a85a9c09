#pragma once

#include <cstdint>
#include <string>

#include "soundfile/SampleCoding.h"

class CliArguments;

// Depth, level and dither as a run's settings hold them: the words --bits and --normalize take, and
// whether --dither is given. The container follows the output's name, so it is none of them.
struct OutputWords {
  std::string sBits = "16";  // empty: the input's depth (a rhythm run's default)
  std::string sNormalize = "peak";
  bool bDither = false;
  std::int64_t iRate = 0;  // --rate; 0: the input's
};

// The options --format NAME, --bits 16|24|32|float, --normalize peak|off and --dither, those of them the
// subcommand knows, with the output's name sOut: the container is --format's, else the extension's (no
// extension and standard output: WAV). The options given replace their words; choice follows the words.
// False on a usage error, recorded in args.
bool ReadOutputChoice(CliArguments& args, const std::string& sOut, OutputWords& words, OutputChoice& choice);
// The same from the default words.
bool ReadOutputChoice(CliArguments& args, const std::string& sOut, OutputChoice& choice);

// The depth an input of this sample coding (SoundFileInfo's words) is written at by default: 24 for 20-
// and 24-bit, 32 for 32-bit integers, float for float and double, 16 for 8- and 16-bit and lossy codings.
SampleDepth DepthOfInput(const std::string& sSubtype);

// --rate HZ into the words and the choice; an Opus output refuses the rates it cannot take. False on a
// usage error, recorded in args.
bool ReadOutputRate(CliArguments& args, OutputWords& words, OutputChoice& choice);

// The rate once the input's is known: none when it is the input's; for an Opus output of an input at a rate
// Opus does not take, 48000, said on standard error.
void FollowInputRate(int iInputRate, OutputChoice& choice);

// When no depth was asked for, the input's (in a container's closest: FLAC's 24 for more), into the choice
// and its word.
void FollowInputDepth(SampleDepth eInput, OutputChoice& choice, OutputWords& words);
