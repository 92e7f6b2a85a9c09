/*
 * Feeds the command line a table of bad calls and checks that each one fails in the same orderly
 * way. The test first makes one usable sound, one sound of unknown format and one flat envelope,
 * then runs the cases one after another in the same folder. Before each run the output file is
 * reset and the folder listed, so that a case cannot hide damage done by an earlier one. Status 1
 * marks a well-formed call that could not be carried out, status 2 a call that is itself wrong.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block/Block.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRun.h"
#include "tests/signal/WaveFileBuilder.h"

using namespace clitest;

// Every bad input: the status, the message's start on stderr, nothing on stdout, and the output file that
// was already there left exactly as it was, with no temporary file beside it.
TEST(CliErrors, StatusMessageAndNoOutput) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 3000);
  // Neither the WAV reader nor libsndfile takes a format tag nobody knows.
  const std::string sUnknown = wavetest::Wave(0x7777, 1, 44100, 16, std::string(300, '\x10'));
  WriteBytes(folder / "unknown.wav", std::vector<std::uint8_t>(sUnknown.begin(), sUnknown.end()));
  Block flat(20);
  // Twenty equal values make a flat envelope, which the import is expected to refuse although the
  // file itself is a proper block file.
  flat += 0.3;
  ASSERT_TRUE(flat.Save((folder / "flat.env").c_str()));
  const std::string sOut = folder / "out.wav";
  const std::string sMissing = folder / "missing.wav";

  struct Case {
    std::vector<std::string> words;
    int iStatus;
    std::string sErrStart;
  };
  // The line between the two statuses runs through single options: a period of 0 or 1e-9 is a
  // readable number that cannot be used, so status 1, while abc, 12abc or 1,5 is not a number as a
  // whole, so status 2. The seed 4294967296 is 2 to the power 32, one more than 32 unsigned bits
  // hold. An empty call prints the usage on stderr with status 2.
  const Case cases[] = {
      {{"rhythm", sMissing, "-o", sOut}, 1, "Error: Can not load " + sMissing + ": No such file or directory\n"},
      {{"rhythm", folder / "unknown.wav", "-o", sOut}, 1, "Error: Can not load " + (folder / "unknown.wav") + ": "},
      {{"info", folder / "unknown.wav"}, 1, "Error: Can not load " + (folder / "unknown.wav") + ": "},
      {{"info", sMissing}, 1, "Error: Can not load " + sMissing + ": No such file or directory\n"},
      {{"rhythm", sSource, "-o", sOut, "--period", "0"}, 1, "Wrong period value.\n"},
      {{"rhythm", sSource, "-o", sOut, "--period", "1e-9"}, 1, "Wrong period value.\n"},
      {{"rhythm", sSource, "-o", sOut, "--envelope", folder / "flat.env"}, 1, "Error: Can not import "},
      {{"rhythm", sSource, "-o", sOut, "--envelope", sMissing}, 1, "Error: Can not import "},
      {{"rhythm", sSource, "-o", folder / "no-such-folder/out.wav"}, 1, "Error: Can not create "},
      {{"create", "-o", sOut, "--duration", "0"}, 1, "Error: The duration should give at least one sample."},
      {{"create", "-o", sOut, "--duration", "4000"}, 1, "Error: The duration is too long"},
      {{"envelope", "--from", folder / "flat.env", "-o", sOut}, 1, "Error: Can not import "},
      // Usage errors name what is wrong.
      {{"rhythm", sSource, "-o", sOut, "--kind", "Tremolo"}, 2, "tamborel-cli rhythm: --kind: unknown kind"},
      {{"rhythm", sSource, "-o", sOut, "--kind", "6"}, 2, "tamborel-cli rhythm: --kind: unknown kind"},
      {{"rhythm", sSource, "-o", sOut, "--period", "abc"}, 2, "tamborel-cli rhythm: --period: \"abc\" is not"},
      {{"rhythm", sSource, "-o", sOut, "--period", "12abc"}, 2, "tamborel-cli rhythm: --period:"},
      {{"rhythm", sSource, "-o", sOut, "--time-dev", "1,5"}, 2, "tamborel-cli rhythm: --time-dev:"},
      {{"rhythm", sSource, "-o", sOut, "--max-delay", "inf"}, 2, "tamborel-cli rhythm: --max-delay:"},
      {{"rhythm", sSource, "-o", sOut, "--speed", "2"}, 2, "tamborel-cli rhythm: unknown option --speed"},
      {{"rhythm", sSource, "-o", sOut, "--period"}, 2, "tamborel-cli rhythm: --period needs a value"},
      {{"rhythm", sSource, "-o", sOut, "--threads", "0"}, 2, "tamborel-cli rhythm: --threads:"},
      {{"rhythm", sSource, "-o", sOut, "--passes", "-1"}, 2, "tamborel-cli rhythm: --passes:"},
      {{"rhythm", sSource, "-o", sOut, "--seed", "4294967296"}, 2, "tamborel-cli rhythm: --seed:"},
      {{"rhythm", sSource, "-o", sOut, "--channel", "middle"}, 2, "tamborel-cli rhythm: --channel:"},
      {{"rhythm", sSource, "-o", sOut, "--test-envelope", "--envelope", folder / "flat.env"}, 2,
       "tamborel-cli rhythm: --envelope and --test-envelope"},
      {{"rhythm", sSource}, 2, "tamborel-cli rhythm: -o OUT.wav is needed"},
      {{"create", "-o", sOut, "--freq", ""}, 2, "tamborel-cli create: --freq:"},
      {{"envelope", "-o", sOut}, 2, "tamborel-cli envelope: one of --test, --from, --shape and --from-sound"},
      {{"info"}, 2, "tamborel-cli info: one input file is needed"},
      {{"mix"}, 2, "tamborel-cli: unknown subcommand mix"},
      {{}, 2, "usage: tamborel-cli"},
  };
  for (const Case& c : cases) {
    std::string sWords;
    for (const std::string& s : c.words) sWords += s + " ";
    SCOPED_TRACE(sWords);
    // The file has to be written before the names are listed, so that out.wav belongs to the list
    // the folder is compared with afterwards.
    WriteBytes(sOut, {'k', 'e', 'e', 'p'});
    const std::vector<std::string> namesBefore = folder.Names();
    const CliResult r = RunCli(c.words);
    EXPECT_EQ(r.iStatus, c.iStatus);
    // Only the start is compared, because some table entries leave out the rest of the message,
    // such as the cause after a file name.
    EXPECT_EQ(r.sErr.rfind(c.sErrStart, 0), 0u) << r.sErr;
    EXPECT_EQ(r.sOut, "");
    EXPECT_TRUE(Text(sOut) == "keep");
    // Equal lists show that the run neither left a new file in the folder nor removed one of those
    // already there.
    EXPECT_EQ(folder.Names(), namesBefore);
  }
}
