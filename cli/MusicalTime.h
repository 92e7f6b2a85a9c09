#pragma once

#include <string>

class CliArguments;

// The length of a note word in whole notes: "1", "1/2", "1/4", "1/8", "1/16" or "1/32", optionally
// followed by "t" (triplet, times 2/3) or "." (dotted, times 3/2). False for any other word.
bool NoteValue(const std::string& sNote, double& dWholeNotes);

enum class MusicalTimeResult {
  Ok,          // fPeriod holds the period, or was left as it was when --bpm is absent
  UsageError,  // the reason is in args
  WrongBpm,    // B is not a positive finite number: "Wrong BPM value."
};

// --bpm B and --note N (default 1/4) as a period of (240 / B) * N seconds, rounded to single precision as
// a typed period is. --note without --bpm, and --bpm beside --period, are usage errors.
MusicalTimeResult ReadMusicalTime(CliArguments& args, float& fPeriod);
