/*
 * Runs the rhythm command line on generated wave files in a temporary folder and compares the
 * files it leaves behind byte by byte. The central pattern is a round trip: one run writes its
 * settings as a JSON preset, a second run reads that preset, and both sounds must match. Around it
 * stand checks of the JSON itself, of options that override a preset, and of the status, message
 * and untouched files after a refused run. Each test has its own folder, but runs within a test
 * share file names, so later steps read what earlier ones wrote.
 */
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "block/Block.h"
#include "rhythm/EnvelopeShapes.h"
#include "rhythm/SeamlessCo.h"
#include "rhythm/TestPattern.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRun.h"
#include "tests/signal/WaveFileBuilder.h"

using namespace clitest;

namespace {

// Takes the first list by value, so the caller's list stays as it was. The order of the result
// matters when an option occurs twice: words from b come after those of a on the command line.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Copies each character to one byte, so line ends, zero bytes in wave data and a byte such as 0xff
// that is not valid UTF-8 are passed on unchanged.
void WriteText(const std::string& sFile, const std::string& sText) {
  WriteBytes(sFile, std::vector<std::uint8_t>(sText.begin(), sText.end()));
}

// Expects status 0 and an empty error stream, so even a warning on an otherwise good run fails the
// test. These are EXPECT checks: the test goes on after a failure and the result is still
// returned.
CliResult RunOk(const std::vector<std::string>& words) {
  const CliResult r = RunCli(words);
  EXPECT_EQ(r.iStatus, 0) << r.sErr;
  EXPECT_EQ(r.sErr, "");
  return r;
}

}  // namespace

// A written preset run on the same input makes the same bytes at another thread count, kind by kind, with
// a given seed and with one drawn; and the preset that run writes is the same file again.
TEST(CliPreset, WrittenPresetRemakesTheRunForEveryKind) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 20000);
  Block ten(10);
  // 7 and 10 share no factor, so the ten values are all different: -3.5, 3.5, 0.5, -2.5 and so on,
  // between -3.5 and 5.5, with unequal first and last values.
  for (int i = 0; i < 10; ++i) ten[i] = (i * 7) % 10 - 3.5;
  ASSERT_TRUE(ten.Save((folder / "ten.env").c_str()));
  const char* kinds[] = {"Amplitude", "Detonation", "Amp+Det", "Distortion", "Frequency", "Amp+Freq"};
  for (int iKind = 0; iKind < 6; ++iKind) {
    // With no seed given the run draws its own, and the second run can only match if the drawn
    // seed reached the preset.
    for (const bool bSeed : {true, false}) {
      SCOPED_TRACE(std::string(kinds[iKind]) + (bSeed ? " seed given" : " seed drawn"));
      std::vector<std::string> words = {"rhythm", sSource, "-o", folder / "a.wav", "--kind", kinds[iKind],
                                        "--period", "0.021", "--time-dev", "20", "--magn-dev", "15",
                                        "--max-delay", "3.7", "--mod-freq", "300", "--mod-band", "90",
                                        "--passes", "2", "--threads", "1", "--write-preset", folder / "p.json"};
      // Kinds at odd places (Detonation, Distortion, Amp+Freq) take the envelope file and the
      // others a built-in shape, so both sources of an envelope go through the preset.
      words = Concat(words, iKind % 2 ? std::vector<std::string>{"--envelope", folder / "ten.env"}
                                      : std::vector<std::string>{"--shape", "triangle"});
      if (bSeed) words = Concat(words, {"--seed", "11"});
      RunOk(words);
      // Repeats none of the first run's settings beside the preset, so kind, period, deviations,
      // passes, envelope and seed must all come from p.json. Four threads against one also shows
      // that the draws do not depend on how the work is divided.
      RunOk({"rhythm", sSource, "-o", folder / "b.wav", "--preset", folder / "p.json", "--threads", "4",
             "--write-preset", folder / "q.json"});
      // The files are compared inside EXPECT_TRUE because EXPECT_EQ would print both binary files
      // on a mismatch.
      EXPECT_TRUE(Text(folder / "a.wav") == Text(folder / "b.wav"));
      // Guards against an empty success: two runs that merely copied the source would also match
      // each other.
      EXPECT_TRUE(Text(folder / "a.wav") != Text(sSource));
      // Equal text means that reading and writing back loses nothing, down to the last digit of
      // each number and the order of the keys.
      EXPECT_TRUE(Text(folder / "p.json") == Text(folder / "q.json"));
      const nlohmann::json preset = nlohmann::json::parse(Text(folder / "p.json"));
      // Has to stop the test here, because operator[] on a const JSON object must not be used with
      // a key that is absent.
      ASSERT_TRUE(preset.contains("seed"));
      if (bSeed) {
        EXPECT_EQ(preset["seed"], 11);
      }
    }
  }
}

// The file holds every setting by its key, in this order; the typed numbers as the single-precision
// values used, the envelope as it was before the first pass moved its seam.
TEST(CliPreset, HoldsEverySettingAsUsed) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 8000);
  RunOk({"rhythm", sSource, "-o", folder / "out.wav", "--period", "0.1", "--kind", "amplitude", "--seed",
         "1234567", "--test-envelope", "--channel", "right", "--mod-band", "0.3", "--write-preset",
         folder / "p.json", "--save-envelope", folder / "after.env"});
  // ordered_json keeps the keys in file order; the plain json type would sort them by name and the
  // check of the order below would mean nothing.
  const nlohmann::ordered_json preset = nlohmann::ordered_json::parse(Text(folder / "p.json"));
  std::vector<std::string> keys;
  for (const auto& [sKey, value] : preset.items()) keys.push_back(sKey);
  EXPECT_EQ(keys, (std::vector<std::string>{"tamborel_preset", "kind", "period", "timing", "depth", "max_delay_ms", "time_dev_pct",
                                             "magn_dev_pct", "mod_freq", "mod_band", "passes", "seed", "channel",
                                             "bits", "normalize", "dither", "envelope"}));
  EXPECT_EQ(preset["tamborel_preset"], 1);
  // The option was typed as "amplitude"; the preset holds the kind's own spelling.
  EXPECT_EQ(preset["kind"], "Amplitude");
  // 0.1f widened to double is about 0.1000000015, not 0.1. The second check makes sure the typed
  // decimal was not stored in place of the value used.
  EXPECT_EQ(preset["period"].get<double>(), static_cast<double>(0.1f));
  EXPECT_NE(preset["period"].get<double>(), 0.1);
  // Neither this value nor the next three were given as options, so these lines also pin the
  // defaults. Changing a default breaks this test.
  EXPECT_EQ(preset["max_delay_ms"].get<double>(), 100.0);
  EXPECT_EQ(preset["time_dev_pct"].get<double>(), 10.0);
  EXPECT_EQ(preset["magn_dev_pct"].get<double>(), 10.0);
  EXPECT_EQ(preset["mod_freq"].get<double>(), 100.0);
  EXPECT_EQ(preset["mod_band"].get<double>(), static_cast<double>(0.3f));
  EXPECT_EQ(preset["passes"], 1);
  EXPECT_EQ(preset["seed"], 1234567);
  EXPECT_EQ(preset["channel"], "right");
  EXPECT_EQ(preset["bits"], 16);
  EXPECT_EQ(preset["normalize"], "peak");
  EXPECT_EQ(preset["dither"], false);

  // Builds the expected envelope directly instead of through the command line: 369 points plus the
  // seam at index 369, which makes the 370 numbers of the preset.
  SeamlessCo test(369, 0.5);
  SetTestPattern(test);
  const std::vector<double> envelope = preset["envelope"].get<std::vector<double>>();
  // An ASSERT, since the loop and the seam check below index up to 369 and would read past the end
  // of a shorter list.
  ASSERT_EQ(envelope.size(), 370u);
  for (int i = 0; i < 370; ++i) ASSERT_EQ(envelope[i], test[i]) << i;
  Block after;
  ASSERT_TRUE(after.Load((folder / "after.env").c_str()));
  EXPECT_NE(after[369], envelope[369]);  // the pass set the seam; the preset keeps the starting one
}

// How the result was written is part of the run: depth, level and dither come back with the preset (the
// container follows the output's name), and an option beside the preset still wins.
TEST(CliPreset, RemakesTheDepthLevelAndDither) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 12000);
  RunOk({"rhythm", sSource, "-o", folder / "a.flac", "--bits", "24", "--normalize", "off", "--dither", "--seed",
         "5", "--write-preset", folder / "p.json"});
  const nlohmann::json preset = nlohmann::json::parse(Text(folder / "p.json"));
  EXPECT_EQ(preset["bits"], 24);
  EXPECT_EQ(preset["normalize"], "off");
  EXPECT_EQ(preset["dither"], true);
  // Gives no depth, level or dither, so all three must come from the preset for the files to
  // match.
  RunOk({"rhythm", sSource, "-o", folder / "b.flac", "--preset", folder / "p.json"});
  EXPECT_TRUE(Text(folder / "a.flac") == Text(folder / "b.flac"));

  // Only the depth is overridden here. The level, dither and seed still come from the preset,
  // which is why the direct run below has to spell them out.
  RunOk({"rhythm", sSource, "-o", folder / "c.flac", "--preset", folder / "p.json", "--bits", "16"});
  RunOk({"rhythm", sSource, "-o", folder / "d.flac", "--bits", "16", "--normalize", "off", "--dither", "--seed",
         "5"});
  EXPECT_TRUE(Text(folder / "c.flac") == Text(folder / "d.flac"));
  // Shows that the 16 had an effect; if it were ignored, c.flac would equal the 24-bit a.flac.
  EXPECT_TRUE(Text(folder / "c.flac") != Text(folder / "a.flac"));
}

// Options beside a preset replace its values; keys the file leaves out take the defaults.
TEST(CliPreset, OptionsOverrideAndMissingKeysTakeTheDefaults) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 12000);
  RunOk({"rhythm", sSource, "-o", folder / "p.wav", "--kind", "Amp+Freq", "--seed", "3", "--shape", "sine",
         "--period", "0.03", "--time-dev", "25", "--write-preset", folder / "p.json"});
  // Runs the same input once through a preset and once with every setting spelled out, then
  // compares both the sound and the newly written preset. The preset comparison also catches a
  // setting that differs without changing this particular sound. Each call overwrites the same
  // four files.
  const auto same = [&](const std::vector<std::string>& viaPreset, const std::vector<std::string>& direct) {
    RunOk(Concat({"rhythm", sSource, "-o", folder / "a.wav", "--write-preset", folder / "a.json"}, viaPreset));
    RunOk(Concat({"rhythm", sSource, "-o", folder / "b.wav", "--write-preset", folder / "b.json"}, direct));
    return Text(folder / "a.wav") == Text(folder / "b.wav") && Text(folder / "a.json") == Text(folder / "b.json");
  };
  // Kind, seed and shape are replaced while period and time deviation stay, so the direct run
  // repeats the preset's 0.03 and 25.
  EXPECT_TRUE(same({"--preset", folder / "p.json", "--kind", "Amplitude", "--seed", "9", "--shape", "pulse"},
                   {"--kind", "Amplitude", "--seed", "9", "--shape", "pulse", "--period", "0.03", "--time-dev",
                    "25"}));
  // A tempo replaces the stored period although it is a different option: the direct run has no
  // --period, and the preset's 0.03 must not win.
  EXPECT_TRUE(same({"--preset", folder / "p.json", "--bpm", "100"},
                   {"--kind", "Amp+Freq", "--seed", "3", "--shape", "sine", "--bpm", "100", "--time-dev", "25"}));
  // An envelope option replaces the preset's envelope as a whole, seam included.
  EXPECT_TRUE(same({"--preset", folder / "p.json", "--test-envelope"},
                   {"--kind", "Amp+Freq", "--seed", "3", "--test-envelope", "--period", "0.03", "--time-dev",
                    "25"}));

  // Has no format number and only two settings, which shows that the "tamborel_preset" key may be
  // left out as well.
  WriteText(folder / "few.json", "{\"kind\": \"Distortion\", \"seed\": 8}");
  EXPECT_TRUE(same({"--preset", folder / "few.json"}, {"--kind", "Distortion", "--seed", "8"}));
  // An object without keys is a valid preset. The seed must be given on both sides, or each run
  // would draw its own and the sounds would differ.
  WriteText(folder / "empty.json", " {\n}\n");
  EXPECT_TRUE(same({"--preset", folder / "empty.json", "--seed", "8"}, {"--seed", "8"}));
}

// The channel of a two-channel file is a setting too.
TEST(CliPreset, ChannelIsASetting) {
  TempFolder folder;
  std::string sFrames;
  // The two channels get clearly different signals, so picking the wrong one shows. The first
  // stays within -1500 to 1500. The second swings from -9000 to 8910 on every third frame and from
  // -1000 to 990 on the others; frame 0 is -1500 and -9000.
  for (int i = 0; i < 4000; ++i)
    sFrames += wavetest::Samples16({(i * 37) % 3001 - 1500, ((i * 11) % 200 - 100) * (i % 3 == 0 ? 90 : 10)});
  const std::string sStereo = folder / "stereo.wav";
  WriteText(sStereo, wavetest::Wave(1, 2, 44100, 16, sFrames));
  RunOk({"rhythm", sStereo, "-o", folder / "right.wav", "--channel", "right", "--seed", "4", "--period", "0.01",
         "--write-preset", folder / "right.json"});
  RunOk({"rhythm", sStereo, "-o", folder / "left.wav", "--channel", "left", "--seed", "4", "--period", "0.01"});
  // Stops the test if both channels give the same result, since the comparisons below could then
  // not tell which channel was used.
  ASSERT_TRUE(Text(folder / "right.wav") != Text(folder / "left.wav"));
  RunOk({"rhythm", sStereo, "-o", folder / "a.wav", "--preset", folder / "right.json"});
  EXPECT_TRUE(Text(folder / "a.wav") == Text(folder / "right.wav"));
  RunOk({"rhythm", sStereo, "-o", folder / "b.wav", "--preset", folder / "right.json", "--channel", "left"});
  EXPECT_TRUE(Text(folder / "b.wav") == Text(folder / "left.wav"));

  // Both channels kept, linked or each on its own, with a drawn seed: the preset makes them again.
  for (const char* pszChannel : {"all", "each"}) {
    for (const char* pszKind : {"Amp+Det", "Amp+Freq"}) {
      SCOPED_TRACE(std::string(pszChannel) + " " + pszKind);
      RunOk({"rhythm", sStereo, "-o", folder / "c.wav", "--channel", pszChannel, "--kind", pszKind, "--period",
             "0.01", "--time-dev", "30", "--threads", "1", "--write-preset", folder / "c.json"});
      // The seed was drawn by the run before, and the thread count changes from 1 to 3, so only
      // the preset can carry the draws over.
      RunOk({"rhythm", sStereo, "-o", folder / "d.wav", "--preset", folder / "c.json", "--threads", "3"});
      EXPECT_TRUE(Text(folder / "c.wav") == Text(folder / "d.wav"));
      EXPECT_EQ(nlohmann::json::parse(Text(folder / "c.json"))["channel"], pszChannel);
    }
  }
}

// Every kind of bad preset is a usage error naming the key or the place in the file; nothing is written.
TEST(CliPreset, BadPresetsNameTheKeyOrThePosition) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 3000);
  const std::string sOut = folder / "out.wav", sPreset = folder / "p.json";
  // Both lists stay open and the cases add the closing "]}". The first has 369 numbers, one too
  // few. The second has the right count of 370, but its item at index 12 is the string "0.5", so
  // the type of each item has to be checked as well as the length.
  std::string sEnvelope369 = "[", sEnvelopeText = "[";
  for (int i = 0; i < 369; ++i) sEnvelope369 += std::string(i ? "," : "") + "0.5";
  for (int i = 0; i < 370; ++i) sEnvelopeText += std::string(i ? "," : "") + (i == 12 ? "\"0.5\"" : "0.5");
  // Begins with the closing quote of the key, so a case writes "\"mod_band" + sNumber and gets the
  // key in full quotes.
  const std::string sNumber = "\" should be a number within the single-precision range";
  const std::string sPeriod = "\"period\" should be a number of seconds above 0";
  const std::string sPasses = "\"passes\" should be a whole number from 1 to 1000000";
  const std::string sSeed = "\"seed\" should be a whole number from 0 to 4294967295";
  // Lists only the first two kinds: messages are compared by their beginning, so the rest of the
  // list may grow.
  const std::string sKind = "\"kind\" should be one of \"Amplitude\", \"Detonation\"";
  const std::string sEnvelope = "\"envelope\" should be a list of 370 numbers";
  struct Case {
    std::string sText;
    std::string sMessageStart;
  };
  // Many rows sit just past a limit: 1000001 passes, seed 4294967296 and 369 envelope numbers. A
  // value of 2.0 is refused for passes although it is whole, since JSON reads it as a fraction. A
  // repeated key is an error, where a plain parse would quietly keep the last one. Columns count
  // from 1: in {"period": 0.5} x the brace closes at 15 and the x is at 17. The last row is
  // 1100002 bytes, above the 1048576 of 1 MiB, so it is refused although its JSON is valid.
  const Case cases[] = {
      // keys that are no setting
      {"{\"perod\": 1}", "\"perod\" is not a setting"},
      {"{\"kind\": \"Amplitude\", \"Period\": 1}", "\"Period\" is not a setting"},
      {"{\"tamborel_preset\": 1, \"threads\": 4}", "\"threads\" is not a setting"},
      {"{\"p\u00e9riode\\u001b[2J\": 4}", "\"p\\u00e9riode\\u001b[2J\" is not a setting"},  // shown in ASCII
      {"{\"kind\": \"Amplitude\", \"kind\": \"Amp+Det\"}", "\"kind\" is given twice"},
      // values of the wrong type
      {"{\"period\": \"0.5\"}", sPeriod},
      {"{\"max_delay_ms\": true}", "\"max_delay_ms" + sNumber},
      {"{\"time_dev_pct\": null}", "\"time_dev_pct" + sNumber},
      {"{\"magn_dev_pct\": {}}", "\"magn_dev_pct" + sNumber},
      {"{\"mod_band\": [40]}", "\"mod_band" + sNumber},
      {"{\"passes\": 2.0}", sPasses},
      {"{\"passes\": \"2\"}", sPasses},
      {"{\"seed\": 1.5}", sSeed},
      {"{\"seed\": 18446744073709551616}", sSeed},  // beyond 64 bits: read as a fraction
      {"{\"kind\": 2}", sKind},
      {"{\"channel\": 0}", "\"channel\" should be left, right, all, each or a channel number from 1 to 1024"},
      {"{\"envelope\": 0.5}", sEnvelope},
      {"{\"envelope\": " + sEnvelopeText + "]}", sEnvelope},
      // values out of range
      {"{\"tamborel_preset\": 2}", "\"tamborel_preset\" should be 1"},
      {"{\"period\": 0}", sPeriod},
      {"{\"period\": -0.5}", sPeriod},
      {"{\"period\": 1e-50}", sPeriod},  // 0 in single precision
      {"{\"period\": 1e39}", sPeriod},   // infinite in single precision
      {"{\"mod_freq\": -4e38}", "\"mod_freq" + sNumber},
      {"{\"passes\": 0}", sPasses},
      {"{\"passes\": 1000001}", sPasses},
      {"{\"seed\": -1}", sSeed},
      {"{\"seed\": 4294967296}", sSeed},
      {"{\"kind\": \"Tremolo\"}", sKind},
      {"{\"kind\": \"6\"}", sKind},
      {"{\"channel\": \"middle\"}", "\"channel\" should be left, right, all, each or a channel number from 1 to 1024"},
      {"{\"envelope\": " + sEnvelope369 + "]}", sEnvelope},
      {"{\"bits\": 20}", "\"bits\" should be 16, 24, 32 or \"float\""},
      {"{\"bits\": \"double\"}", "\"bits\" should be 16, 24, 32 or \"float\""},
      {"{\"normalize\": \"rms\"}", "\"normalize\" should be \"peak\" or \"off\""},
      {"{\"dither\": 1}", "\"dither\" should be true or false"},
      // files that are no JSON object
      {"", "not JSON, parse error at line 1, column 1"},
      {"{\n  \"period\": 0.5,\n}\n", "not JSON, parse error at line 3, column 1"},
      {"{\"period\": 0.5} x", "not JSON, parse error at line 1, column 17"},
      {"{\"kind\": \"Amp\xff\"}", "not JSON, parse error at line 1, column 14"},
      {"{\"kind\": \"\x1b[2J\"}", "not JSON, parse error at line 1, column 11: "},
      {"{\"envelope\": [0.5, 7e179788]}", "number overflow parsing '7e179788'"},
      {"[1, 2]", "not a JSON object of settings"},
      {"\"period\"", "not a JSON object of settings"},
      {std::string(1100000, ' ') + "{}", "larger than 1 MiB"},
  };
  for (const Case& c : cases) {
    // Cut to 60 characters because the longest case is over a million characters.
    SCOPED_TRACE(c.sText.substr(0, 60));
    WriteText(sPreset, c.sText);
    WriteBytes(sOut, {'k', 'e', 'e', 'p'});
    // Taken after the preset and the old output are in place, so the comparison below notices any
    // file the refused run leaves behind, such as a temporary one.
    const std::vector<std::string> namesBefore = folder.Names();
    const CliResult r = RunCli({"rhythm", sSource, "-o", sOut, "--preset", sPreset});
    // Status 2 stands for a usage error, here a preset with bad contents; a file that cannot be
    // read gives 1, as checked after this loop.
    EXPECT_EQ(r.iStatus, 2);
    const std::string sExpected = "tamborel-cli rhythm: preset " + sPreset + ": " + c.sMessageStart;
    // rfind with position 0 can only match at the very start, so this is a test for a prefix.
    EXPECT_EQ(r.sErr.rfind(sExpected, 0), 0u) << r.sErr;
    // What the file holds is never echoed in a form a terminal could take for commands.
    for (const char c : r.sErr) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7e)) << static_cast<int>(c);
    EXPECT_TRUE(Text(sOut) == "keep");
    EXPECT_EQ(folder.Names(), namesBefore);
  }

  // A preset that cannot be read is a failed file.
  for (const auto& [sUnreadable, sCause] : {std::pair{folder / "missing.json", ": No such file or directory"},
                                            std::pair{folder.Path().string(), ": not a regular file"}}) {
    const CliResult r = RunCli({"rhythm", sSource, "-o", sOut, "--preset", sUnreadable});
    EXPECT_EQ(r.iStatus, 1);
    EXPECT_EQ(r.sErr, "Error: Can not load " + sUnreadable + sCause + "\n");
    // The output still holds the text from the last round of the loop above.
    EXPECT_TRUE(Text(sOut) == "keep");
  }
}

// --write-preset never replaces one of the run's other files, and a run that fails writes no preset.
TEST(CliPreset, WritePresetRefusals) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 3000);
  const std::string sOut = folder / "out.wav", sPreset = folder / "p.json";
  struct Case {
    std::vector<std::string> words;
    int iStatus;
    std::string sErrStart;
  };
  // The refusals with status 2 come from the options alone. "./out.wav" is another spelling of the
  // output, so comparing the paths as plain text would miss it, and the message names the path as
  // given to -o. e.env does not exist yet, so the clash has to be found without the file. The last
  // two rows pass that check and fail in the run itself, with status 1.
  const Case cases[] = {
      {{"rhythm", sSource, "-o", sOut, "--write-preset", "-"}, 2, "tamborel-cli rhythm: --write-preset needs a file"},
      {{"rhythm", sSource, "-o", sOut, "--write-preset", ""}, 2, "tamborel-cli rhythm: --write-preset needs a file"},
      {{"rhythm", sSource, "-o", sOut, "--write-preset", sOut}, 2, "tamborel-cli rhythm: --write-preset would replace"},
      {{"rhythm", sSource, "-o", sOut, "--write-preset", folder / "./out.wav"}, 2,
       "tamborel-cli rhythm: --write-preset would replace " + sOut},
      {{"rhythm", sSource, "-o", sOut, "--write-preset", sSource}, 2,
       "tamborel-cli rhythm: --write-preset would replace " + sSource},
      {{"rhythm", sSource, "-o", sOut, "--save-envelope", folder / "e.env", "--write-preset", folder / "e.env"}, 2,
       "tamborel-cli rhythm: --write-preset would replace"},
      {{"rhythm", folder / "missing.wav", "-o", sOut, "--write-preset", sPreset}, 1, "Error: Can not load "},
      {{"rhythm", sSource, "-o", sOut, "--period", "0", "--write-preset", sPreset}, 1, "Wrong period value.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back());
    // Both files get known contents before each run, so any write to the sound or the preset
    // shows, even when the run fails late.
    WriteBytes(sOut, {'k', 'e', 'e', 'p'});
    WriteBytes(sPreset, {'o', 'l', 'd'});
    const CliResult r = RunCli(c.words);
    EXPECT_EQ(r.iStatus, c.iStatus);
    EXPECT_EQ(r.sErr.rfind(c.sErrStart, 0), 0u) << r.sErr;
    EXPECT_TRUE(Text(sOut) == "keep");
    EXPECT_TRUE(Text(sPreset) == "old");
  }
  // Reading a preset and writing it back to the same file is fine: it is read first.
  RunOk({"rhythm", sSource, "-o", sOut, "--seed", "2", "--write-preset", sPreset});
  const std::string sFirst = Text(sPreset);
  // Opening the preset for writing before reading it would empty the run's own settings.
  RunOk({"rhythm", sSource, "-o", sOut, "--preset", sPreset, "--write-preset", sPreset});
  EXPECT_TRUE(Text(sPreset) == sFirst);

  // A missing folder counts as a failed file, so the status is 1 and not 2, and the whole message
  // is compared.
  const CliResult r = RunCli({"rhythm", sSource, "-o", sOut, "--write-preset", folder / "no-such-folder/p.json"});
  EXPECT_EQ(r.iStatus, 1);
  EXPECT_EQ(r.sErr, "Error: Can not create " + (folder / "no-such-folder/p.json") + ": No such file or directory\n");
}

// Every option of rhythm --help that shapes the result comes back with the preset: a run with it differs
// from one without, and its preset alone makes the same bytes again. The options are read from the help,
// so a new one fails here until it has a case (and a preset key) or is exempt, with its reason, below.
TEST(CliPreset, EveryOptionThatShapesTheResultIsInThePreset) {
  // Options that never change a byte of the sound.
  const std::map<std::string, std::string> exempt = {
      {"-o", "names the sound's file"},
      {"--threads", "the result is the same for every count"},
      {"--format", "the container follows the output's name, as -o's extension does"},
      {"--save-envelope", "writes a file beside the sound"},
      {"--write-preset", "writes a file beside the sound"},
      {"--preset", "reads the settings themselves"},
      {"--quiet", "says less on standard error; the sound is the same"},
      {"-q", "says less on standard error; the sound is the same"},
  };
  TempFolder folder;
  std::string sFrames;
  for (int i = 0; i < 6000; ++i)
    sFrames += wavetest::Samples16({(i * 37) % 3001 - 1500, ((i * 11) % 200 - 100) * (i % 3 == 0 ? 90 : 10)});
  const std::string sStereo = folder / "stereo.wav";
  // 6000 frames at 22050 per second last about 0.27 seconds, so the 0.05 second period used by
  // several cases fits in five times.
  WriteText(sStereo, wavetest::Wave(1, 2, 22050, 16, sFrames));
  Block ten(10);
  for (int i = 0; i < 10; ++i) ten[i] = (i * 7) % 10 - 3.5;
  ASSERT_TRUE(ten.Save((folder / "ten.env").c_str()));
  struct Case {
    std::vector<std::string> base;    // what the option needs beside it to matter
    std::vector<std::string> option;  // the option with a value that is not its default
  };
  // The base goes into the run with the option and the run without it, so only the option differs.
  // --note needs a tempo, and --mod-freq and --mod-band need the Frequency kind. A new case needs
  // a value that differs from the default, or its two runs would be equal.
  const std::map<std::string, Case> cases = {
      {"--period", {{}, {"--period", "0.05"}}},
      {"--bpm", {{}, {"--bpm", "300"}}},
      {"--note", {{"--bpm", "300"}, {"--note", "1/8"}}},
      {"--timing", {{"--period", "0.05"}, {"--timing", "grid"}}},
      {"--depth", {{}, {"--depth", "250"}}},
      {"--groove", {{"--period", "0.05"}, {"--groove", sStereo}}},
      {"--rate", {{}, {"--rate", "32000"}}},
      {"--max-delay", {{}, {"--max-delay", "30"}}},
      {"--time-dev", {{"--period", "0.05"}, {"--time-dev", "40"}}},
      {"--magn-dev", {{"--period", "0.05"}, {"--magn-dev", "40"}}},
      {"--kind", {{}, {"--kind", "Distortion"}}},
      {"--envelope", {{}, {"--envelope", folder / "ten.env"}}},
      {"--test-envelope", {{}, {"--test-envelope"}}},
      {"--shape", {{}, {"--shape", "sine"}}},
      {"--mod-freq", {{"--kind", "Frequency"}, {"--mod-freq", "300"}}},
      {"--mod-band", {{"--kind", "Frequency"}, {"--mod-band", "5"}}},
      {"--channel", {{}, {"--channel", "each"}}},
      {"--passes", {{}, {"--passes", "2"}}},
      {"--seed", {{}, {"--seed", "6"}}},  // after the runs' own --seed 5
      {"--bits", {{}, {"--bits", "24"}}},
      {"--normalize", {{}, {"--normalize", "off"}}},
      {"--dither", {{}, {"--dither"}}},
  };

  const std::string sHelp = RunOk({"rhythm", "--help"}).sOut;
  std::istringstream lines(sHelp);
  std::set<std::string> options;
  // Takes lines that start with exactly two spaces and a dash, and cuts the name at the next
  // space: "  --bpm N" gives "--bpm". If no space follows, the count is huge and substr stops at
  // the line's end. Deeper indented lines are skipped, and a comma right after a name would stay
  // part of it.
  for (std::string sLine; std::getline(lines, sLine);)
    if (sLine.rfind("  -", 0) == 0) options.insert(sLine.substr(2, sLine.find(' ', 2) - 2));
  // Without this, a change in the layout of the help could leave nothing to test and the loop
  // below would pass without a run.
  ASSERT_GT(options.size(), exempt.size());
  // Checks the other direction: an entry for an option that has been removed or renamed fails, so
  // the two tables cannot go stale.
  for (const auto& [sOption, sReason] : exempt) EXPECT_TRUE(options.count(sOption)) << sOption << " left the help";
  for (const auto& [sOption, c] : cases) EXPECT_TRUE(options.count(sOption)) << sOption << " left the help";

  for (const std::string& sOption : options) {
    if (exempt.count(sOption)) continue;
    SCOPED_TRACE(sOption);
    const auto it = cases.find(sOption);
    // Ends the whole test, as the iterator is used right after; options later in the sorted set
    // are then not tried.
    ASSERT_NE(it, cases.end()) << sOption << " has no preset case and is not exempt";
    // The fixed seed keeps chance out of the comparison: with a drawn one, the two sounds could
    // differ even if the option did nothing.
    const std::vector<std::string> run = Concat({"rhythm", sStereo, "--seed", "5"}, it->second.base);
    RunOk(Concat(run, {"-o", folder / "without.wav"}));
    // The option comes after the common words, so --seed 6 follows --seed 5 and takes its place.
    RunOk(Concat(Concat(run, it->second.option), {"-o", folder / "with.wav", "--write-preset", folder / "p.json"}));
    // Repeats neither the base nor the seed, so everything that shaped with.wav has to come out of
    // p.json.
    RunOk({"rhythm", sStereo, "-o", folder / "again.wav", "--preset", folder / "p.json"});
    // Without a visible effect of the option, the match below would hold even if the preset had
    // lost it.
    EXPECT_TRUE(Text(folder / "with.wav") != Text(folder / "without.wav")) << "the case's option changes nothing";
    EXPECT_TRUE(Text(folder / "again.wav") == Text(folder / "with.wav"));
  }
}
