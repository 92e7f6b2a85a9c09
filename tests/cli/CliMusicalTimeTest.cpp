/*
 * Runs the command line's rhythm command with a tempo and note value and checks that the result
 * matches a plain period in seconds. The tests share one pattern: write a source into a temporary
 * folder, run the program with a fixed seed, then compare the sound and the written preset. Fixed
 * seeds matter because two separate runs are compared byte for byte. Presets written by one run
 * are fed to later ones, so the order of runs inside a test counts. The last test covers refused
 * words and the output file they must leave alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRun.h"

using namespace clitest;

// The sound and the period line of a run's preset.
std::string SoundAndPeriod(const std::string& sWav, const std::string& sPreset) {
  const std::string sText = Text(sPreset);
  // The quotes are part of the search, so it matches the key and not the bare word. Without the
  // key the result is the sound alone.
  const std::size_t iAt = sText.find("\"period\"");
  return Text(sWav) + (iAt == std::string::npos ? "" : sText.substr(iAt, sText.find('\n', iAt) - iAt));
}

// Every note value, plain, triplet and dotted, at two tempi: the run is the run of --period with the
// musical duration typed out (9 digits) and the grid timing a tempo implies, down to the period's bits,
// which the written preset shows.
TEST(CliMusicalTime, EveryNoteIsItsPeriod) {
  // pszPeriod is 240 / BPM seconds for a whole note, times the fraction, times 2/3 for "t" or 3/2
  // for ".". At 120 BPM a whole note lasts 2 s, so 1/8 is 0.25, 1/8t is 0.166666667 and 1/8. is
  // 0.375.
  struct Note {
    const char* pszNote;
    const char* pszPeriod;
  };
  struct Tempo {
    const char* pszBpm;
    std::vector<Note> notes;
  };
  // Nine significant digits are enough to single out one single-precision value, so a typed period
  // can meet the computed one exactly. At 97 BPM even the plain notes have no short decimal, which
  // puts the rounding to the test.
  const Tempo tempi[] = {
      {"120",
       {{"1", "2"},           {"1t", "1.33333333"},     {"1.", "3"},          {"1/2", "1"},
        {"1/2t", "0.666666667"}, {"1/2.", "1.5"},       {"1/4", "0.5"},       {"1/4t", "0.333333333"},
        {"1/4.", "0.75"},      {"1/8", "0.25"},         {"1/8t", "0.166666667"}, {"1/8.", "0.375"},
        {"1/16", "0.125"},     {"1/16t", "0.0833333333"}, {"1/16.", "0.1875"}, {"1/32", "0.0625"},
        {"1/32t", "0.0416666667"}, {"1/32.", "0.09375"}}},
      {"97",
       {{"1", "2.4742268"},      {"1t", "1.64948454"},     {"1.", "3.71134021"},    {"1/2", "1.2371134"},
        {"1/2t", "0.824742268"}, {"1/2.", "1.8556701"},    {"1/4", "0.618556701"},  {"1/4t", "0.412371134"},
        {"1/4.", "0.927835052"}, {"1/8", "0.309278351"},   {"1/8t", "0.206185567"}, {"1/8.", "0.463917526"},
        {"1/16", "0.154639175"}, {"1/16t", "0.103092784"}, {"1/16.", "0.231958763"}, {"1/32", "0.0773195876"},
        {"1/32t", "0.0515463918"}, {"1/32.", "0.115979381"}}},
  };
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 9000);
  // Returns the contents, not the paths, because the next call with the same name overwrites both
  // files.
  const auto run = [&](std::vector<std::string> timing, const std::string& sName) {
    std::vector<std::string> words = {"rhythm", sSource, "-o", folder / (sName + ".wav"), "--seed", "5",
                                      "--write-preset", folder / (sName + ".json")};
    words.insert(words.end(), timing.begin(), timing.end());
    const CliResult r = RunCli(words);
    EXPECT_EQ(r.iStatus, 0) << r.sErr;
    EXPECT_EQ(r.sErr, "");
    return SoundAndPeriod(folder / (sName + ".wav"), folder / (sName + ".json"));
  };
  for (const Tempo& tempo : tempi) {
    for (const Note& note : tempo.notes) {
      SCOPED_TRACE(std::string(tempo.pszBpm) + " " + note.pszNote);
      // Compared inside EXPECT_TRUE, so a mismatch doesn't print whole sound files.
      EXPECT_TRUE(run({"--bpm", tempo.pszBpm, "--note", note.pszNote}, "bpm") ==
                  run({"--period", note.pszPeriod, "--timing", "grid"}, "period"));
    }
  }
  // Without --note a beat is a quarter note; the defaults' period 1 is 60 BPM.
  EXPECT_TRUE(run({"--bpm", "96"}, "bpm") == run({"--period", "0.625", "--timing", "grid"}, "period"));
  EXPECT_TRUE(run({"--bpm", "60"}, "bpm") == run({"--timing", "grid"}, "period"));
  // The counter-check: 1/8 at 120 BPM is 0.25 s, while 0.5 s is the quarter note an ignored --note
  // would give.
  EXPECT_TRUE(run({"--bpm", "120", "--note", "1/8"}, "bpm") != run({"--period", "0.5", "--timing", "grid"}, "period"));
  // A tempo's timing is the grid, a period's the drift, unless --timing says otherwise.
  EXPECT_TRUE(run({"--bpm", "960", "--timing", "drift"}, "bpm") == run({"--period", "0.0625"}, "period"));
  // Both sides have the period 60 / 960 = 0.0625 s, so the difference comes from the timing law
  // alone. It also shows that grid and drift are distinguishable on this source.
  EXPECT_TRUE(run({"--bpm", "960"}, "bpm") != run({"--period", "0.0625"}, "period"));
}

// A preset keeps the tempo and its note: --bpm alone changes the tempo and keeps the note value, --period
// drops the tempo; the timing law travels with the preset, and a preset without one drifts.
TEST(CliMusicalTime, PresetsKeepTheTempoTheNoteAndTheTiming) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 9000);
  const auto run = [&](std::vector<std::string> words, const std::string& sName) {
    words.insert(words.begin(), {"rhythm", sSource, "-o", folder / (sName + ".wav"), "--write-preset",
                                 folder / (sName + ".json")});
    const CliResult r = RunCli(words);
    EXPECT_EQ(r.iStatus, 0) << r.sErr;
    return Text(folder / (sName + ".json"));
  };
  // dotted.json and dotted.wav are the base for the runs below, so this one comes first.
  const std::string sDotted = run({"--bpm", "128", "--note", "1/8.", "--seed", "3"}, "dotted");
  // One search across three lines also pins the order of the keys and their indentation.
  EXPECT_NE(sDotted.find("\"bpm\": 128.0,\n  \"note\": \"1/8.\",\n  \"timing\": \"grid\""), std::string::npos)
      << sDotted;
  const std::string sAt96 = run({"--preset", folder / "dotted.json", "--bpm", "96"}, "at96");
  // 60 / 96 = 0.625 s a beat, half of it 0.3125, times 1.5 gives 0.46875.
  EXPECT_NE(sAt96.find("\"period\": 0.46875,"), std::string::npos) << sAt96;  // a dotted eighth at 96
  EXPECT_NE(sAt96.find("\"note\": \"1/8.\""), std::string::npos);
  // The seed is spelled out here because the run at 96 takes its seed 3 from the preset.
  run({"--bpm", "96", "--note", "1/8.", "--seed", "3"}, "direct");
  EXPECT_TRUE(Text(folder / "at96.wav") == Text(folder / "direct.wav"));
  // No --timing is given, so dropping the tempo also turns the preset's grid back into drift.
  const std::string sPeriod = run({"--preset", folder / "dotted.json", "--period", "0.3"}, "period");
  EXPECT_EQ(sPeriod.find("\"bpm\""), std::string::npos) << sPeriod;
  EXPECT_NE(sPeriod.find("\"timing\": \"drift\""), std::string::npos);

  // A preset without "timing" (one written before it) reproduces its drifting bytes.
  std::string sOld = run({"--period", "0.2", "--seed", "4"}, "old");
  const std::string sTimingLine = "  \"timing\": \"drift\",\n";
  // Fatal on purpose: erase at npos would throw.
  ASSERT_NE(sOld.find(sTimingLine), std::string::npos);
  sOld.erase(sOld.find(sTimingLine), sTimingLine.size());
  WriteBytes(folder / "old-style.json", std::vector<std::uint8_t>(sOld.begin(), sOld.end()));
  // Period and seed are not repeated, so they must come from the edited preset.
  run({"--preset", folder / "old-style.json"}, "again");
  EXPECT_TRUE(Text(folder / "again.wav") == Text(folder / "old.wav"));
  run({"--preset", folder / "dotted.json"}, "grid");
  EXPECT_TRUE(Text(folder / "grid.wav") == Text(folder / "dotted.wav"));
}

// Status 1 goes with a tempo that reads as a number but is out of range, status 2 with words that
// are malformed, unknown or don't go together.
TEST(CliMusicalTime, WrongTempoAndNoteWords) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 3000);
  const std::string sOut = folder / "out.wav";
  struct Case {
    std::vector<std::string> words;
    int iStatus;
    std::string sErrStart;
  };
  const Case cases[] = {
      {{"--bpm", "0"}, 1, "Wrong BPM value.\n"},
      {{"--bpm", "-120"}, 1, "Wrong BPM value.\n"},
      {{"--bpm", "1e39", "--note", "1/8"}, 1, "Wrong BPM value.\n"},  // infinite in single precision
      {{"--bpm", "abc"}, 2, "tamborel-cli rhythm: --bpm: \"abc\" is not a number"},
      {{"--bpm", "120", "--period", "0.5"}, 2, "tamborel-cli rhythm: --bpm and --period exclude each other"},
      {{"--note", "1/8"}, 2, "tamborel-cli rhythm: --note needs --bpm"},
      {{"--bpm", "120", "--note", "1/3"}, 2, "tamborel-cli rhythm: --note: \"1/3\" is not"},
      {{"--bpm", "120", "--note", "1/64"}, 2, "tamborel-cli rhythm: --note: \"1/64\" is not"},
      {{"--bpm", "120", "--note", "1/8t."}, 2, "tamborel-cli rhythm: --note: \"1/8t.\" is not"},
      {{"--bpm", "120", "--note", "1/8T"}, 2, "tamborel-cli rhythm: --note: \"1/8T\" is not"},
      {{"--bpm", "120", "--note", "t"}, 2, "tamborel-cli rhythm: --note: \"t\" is not"},
      {{"--bpm", "120", "--note", ""}, 2, "tamborel-cli rhythm: --note: \"\" is not"},
      {{"--timing", "swing"}, 2, "tamborel-cli rhythm: --timing: \"swing\" is neither drift nor grid"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"rhythm", sSource, "-o", sOut};
    words.insert(words.end(), c.words.begin(), c.words.end());
    SCOPED_TRACE(words.back());
    // Existing contents show that a refused run neither truncates nor replaces the output. They
    // are written anew for each case, so one failure can't spill into the next.
    WriteBytes(sOut, {'k', 'e', 'e', 'p'});
    const CliResult r = RunCli(words);
    EXPECT_EQ(r.iStatus, c.iStatus);
    // rfind with position 0 matches at the start alone, so the rest of the message is left open.
    EXPECT_EQ(r.sErr.rfind(c.sErrStart, 0), 0u) << r.sErr;
    EXPECT_TRUE(Text(sOut) == "keep");
  }
}
