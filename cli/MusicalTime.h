#pragma once

#include <optional>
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

// A period's tempo as it was given: beats a minute and the note word a beat is.
struct MusicalTempo {
  std::optional<float> bpm;  // absent: the period was given in seconds
  std::string sNote = "1/4";
};

// --bpm B and --note N (default 1/4) as a period of (240 / B) * N seconds, rounded to single precision as
// a typed period is. --note without --bpm, and --bpm beside --period, are usage errors.
MusicalTimeResult ReadMusicalTime(CliArguments& args, float& fPeriod);

// The same for a run that holds a tempo: --bpm alone takes tempo's note (a preset's), --bpm with --note
// both, and either records them in tempo; --period forgets the tempo; neither leaves both as they were.
MusicalTimeResult ReadMusicalTime(CliArguments& args, float& fPeriod, MusicalTempo& tempo);
