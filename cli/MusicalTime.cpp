/*
 * Turns --bpm and --note into a period in seconds. NoteValue gives the note's length in whole
 * notes, and ReadMusicalTime multiplies it by 240 / B, the seconds that four beats take. With
 * --bpm, usage errors come before a wrong tempo, and the period and tempo change only when
 * everything holds.
 */
#include "cli/MusicalTime.h"

#include <cmath>

#include "cli/CliArguments.h"
#include "cli/ShownText.h"

bool NoteValue(const std::string& sNote, double& dWholeNotes) {
  static constexpr struct {
    const char* pszWord;
    double dValue;
  } kNotes[] = {{"1", 1.0}, {"1/2", 0.5}, {"1/4", 0.25}, {"1/8", 0.125}, {"1/16", 0.0625}, {"1/32", 0.03125}};
  std::string sPlain = sNote;
  char cModifier = 0;
  // Only one modifier is taken off: 1/8t becomes 1/8 and t, while 1/8t. leaves 1/8t, which matches
  // no word.
  if (!sPlain.empty() && (sPlain.back() == 't' || sPlain.back() == '.')) {
    cModifier = sPlain.back();
    sPlain.pop_back();
  }
  for (const auto& note : kNotes) {
    if (sPlain != note.pszWord) continue;
    // The plain values are powers of two, so each product below is rounded once.
    dWholeNotes = cModifier == 't' ? note.dValue * 2 / 3 : cModifier == '.' ? note.dValue * 3 / 2 : note.dValue;
    return true;
  }
  return false;
}

MusicalTimeResult ReadMusicalTime(CliArguments& args, float& fPeriod) {
  MusicalTempo tempo;
  return ReadMusicalTime(args, fPeriod, tempo);
}

MusicalTimeResult ReadMusicalTime(CliArguments& args, float& fPeriod, MusicalTempo& tempo) {
  if (!args.Has("--bpm")) {
    if (args.Has("--period")) tempo.bpm.reset();
    if (args.Has("--note")) args.Fail("--note needs --bpm");
    return args.IsValid() ? MusicalTimeResult::Ok : MusicalTimeResult::UsageError;
  }
  if (args.Has("--period")) args.Fail("--bpm and --period exclude each other");
  float fBpm = 0;
  args.Number("--bpm", fBpm);
  const std::string* pNote = args.Value("--note");
  const std::string sNote = pNote ? *pNote : tempo.sNote;
  double dNote = 0.25;
  if (!NoteValue(sNote, dNote))
    args.Fail("--note: " + QuotedText(sNote) + " is not 1, 1/2, 1/4, 1/8, 1/16 or 1/32 (with t or . after it)");
  if (!args.IsValid()) return MusicalTimeResult::UsageError;
  // The negation refuses NaN too; infinity needs its own test, as it would give a period of 0.
  if (!(fBpm > 0) || !std::isfinite(fBpm)) return MusicalTimeResult::WrongBpm;
  // At 120 beats a minute, 1/4. is 0.375 whole notes, so the period is 2 * 0.375 = 0.75 seconds.
  fPeriod = static_cast<float>(240.0 / fBpm * dNote);
  tempo.bpm = fBpm;
  tempo.sNote = sNote;
  return MusicalTimeResult::Ok;
}
