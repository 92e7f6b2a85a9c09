#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRun.h"
#include "tests/support/BlockFileBytes.h"
#include "tests/support/PlainAllocator.h"

using namespace clitest;

namespace {

// Whether the text holds a byte a terminal could take as part of a command: C0 but the line ends, DEL,
// and any byte at or above 0x80 (a C1 control, or no UTF-8 at all).
bool HasControlBytes(const std::string& s) {
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && u != '\n') || u >= 0x7F) return true;
  }
  return false;
}

}  // namespace

// Names and values from outside reach the messages escaped, in double quotes, when they hold anything a
// terminal could act on; plain ones (UTF-8 included) read as typed.
TEST(CliMessages, NamesFromOutsideAreEscaped) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 3000);
  const std::string sDir = folder.Path().string();
  struct Case {
    std::vector<std::string> words;
    std::string sErr;  // the message's first line
  };
  const Case cases[] = {
      {{"rhythm", sSource, "-o", sDir + "/x\x1b]0;title\x07/o.wav"},
       "Error: Can not create \"" + sDir + "/x\\u001b]0;title\\u0007/o.wav\": No such file or directory"},
      {{"rhythm", sDir + "/in\r\t.wav", "-o", folder / "o.wav"},
       "Error: Can not load \"" + sDir + "/in\\r\\t.wav\": No such file or directory"},
      {{"info", sDir + "/bad\xff\xc3.wav"},
       "Error: Can not load \"" + sDir + "/bad\\xff\\xc3.wav\": No such file or directory"},
      {{"info", sDir + "/c1\xc2\x9b.wav"}, "Error: Can not load \"" + sDir + "/c1\\u009b.wav\": No such file or directory"},
      {{"info", sDir + "/Müller \"1\".wav"}, "Error: Can not load " + sDir + "/Müller \"1\".wav: No such file or directory"},
      {{"envelope", "--from", "e\x1b[2J.env", "-o", folder / "o.env"},
       "Error: Can not import \"e\\u001b[2J.env\" (no block file, or its values are flat or not finite)"},
      {{"rhythm", sSource, "-o", folder / "o.wav", "--preset", "p\x1b.json"},
       "Error: Can not load \"p\\u001b.json\": No such file or directory"},
      {{"rhythm", sSource, "-o", folder / "o.wav", "--kind", "Amp\x1b[2J"},
       "tamborel-cli rhythm: --kind: unknown kind \"Amp\\u001b[2J\""},
      {{"rhythm", sSource, "-o", folder / "o.wav", "--period", "1\n2"},
       "tamborel-cli rhythm: --period: \"1\\n2\" is not a number (\".\" separates the decimals)"},
      {{"rhythm", sSource, "-o", folder / "o.wav", "--bits", "\xf0\x9f\x8e\xb5"},
       "tamborel-cli rhythm: --bits: \"\\ud83c\\udfb5\" is none of 16, 24, 32, float"},
      {{"rhythm", sSource, "-o", folder / "o.wav", "--sp\x1b" "eed"}, "tamborel-cli rhythm: unknown option \"--sp\\u001beed\""},
      {{"create", "-o", "o.wav", "extra\x7f"}, "tamborel-cli create: unexpected word \"extra\\u007f\""},
      {{"mi\x1bx"}, "tamborel-cli: unknown subcommand \"mi\\u001bx\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sErr);
    const CliResult r = RunCli(c.words);
    EXPECT_NE(r.iStatus, 0);
    EXPECT_EQ(r.sErr.substr(0, r.sErr.find('\n')), c.sErr);
    if (c.sErr.find("Müller") == std::string::npos) {
      EXPECT_FALSE(HasControlBytes(r.sErr)) << r.sErr;
    }
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"source.wav"});
}

// A huge value is cut in the message: an unknown preset key of 1 MB, what the parser quotes of a broken
// preset, an option value of 100 KB.
TEST(CliMessages, HugeValuesAreCut) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 3000);
  const std::string sKey(1000000, 'k');
  WriteBytes(folder / "huge.json", [&] {
    const std::string s = "{\"" + sKey + "\": 1}";
    return std::vector<std::uint8_t>(s.begin(), s.end());
  }());
  const std::string sShown = "\"" + std::string(200, 'k') + "...\" (1000000 bytes)";
  const CliResult preset = RunCli({"rhythm", sSource, "-o", folder / "o.wav", "--preset", folder / "huge.json"});
  EXPECT_EQ(preset.iStatus, 2);
  EXPECT_EQ(preset.sErr.substr(0, preset.sErr.find('\n')),
            "tamborel-cli rhythm: preset " + (folder / "huge.json") + ": " + sShown + " is not a setting");
  EXPECT_LT(preset.sErr.size(), 2000u);
  // What the parser quotes of a broken file, likewise.
  WriteBytes(folder / "broken.json", [&] {
    const std::string s = "{\"kind\": \"" + sKey;
    return std::vector<std::uint8_t>(s.begin(), s.end());
  }());
  const CliResult broken = RunCli({"rhythm", sSource, "-o", folder / "o.wav", "--preset", folder / "broken.json"});
  EXPECT_EQ(broken.iStatus, 2);
  const std::string sBroken = broken.sErr.substr(0, broken.sErr.find('\n'));
  EXPECT_NE(sBroken.find("last read: '\"" + std::string(199, 'k') + "...' (1000001 bytes)"), std::string::npos)
      << sBroken.substr(0, 300);
  EXPECT_LT(broken.sErr.size(), 2000u);

  // One word of a command line holds at most 128 KiB.
  const CliResult kind = RunCli({"rhythm", sSource, "-o", folder / "o.wav", "--kind", std::string(100000, 'k')});
  EXPECT_EQ(kind.iStatus, 2);
  EXPECT_EQ(kind.sErr.substr(0, kind.sErr.find('\n')),
            "tamborel-cli rhythm: --kind: unknown kind \"" + std::string(200, 'k') + "...\" (100000 bytes)");
  // Never inside a character: 199 bytes and a two-byte one leave the latter out.
  const CliResult cut = RunCli({"rhythm", sSource, "-o", folder / "o.wav", "--kind", std::string(199, 'k') + "é\x1b"});
  EXPECT_EQ(cut.sErr.substr(0, cut.sErr.find('\n')),
            "tamborel-cli rhythm: --kind: unknown kind \"" + std::string(199, 'k') + "...\" (202 bytes)");
}

// Started with standard output or input closed, the program does not take the next file it opens for
// them: "-" there is refused, and nothing is written anywhere.
TEST(CliMessages, ClosedStandardStreamsAreRefused) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 3000);
  const auto closeOut = [] { return close(STDOUT_FILENO) == 0; };
  const auto closeIn = [] { return close(STDIN_FILENO) == 0; };
  const auto inFolder = [&folder](const std::function<bool()>& fnClose) {
    return [&folder, fnClose] { return chdir(folder.Path().c_str()) == 0 && fnClose(); };
  };
  struct Case {
    std::vector<std::string> words;
    bool bStdout;
  };
  const Case cases[] = {
      {{"rhythm", sSource, "-o", "-"}, true},
      {{"rhythm", sSource, "-o", "-", "--bits", "24"}, true},
      {{"create", "-o", "-", "--duration", "0.1", "--format", "flac"}, true},
      {{"info", sSource}, true},
      {{"rhythm", "-", "-o", "o.wav"}, false},
      {{"info", "-"}, false},
      {{"envelope", "--from-sound", "-", "--period", "0.01", "-o", "o.env"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words[1]);
    const CliResult r = RunCli(c.words, sSource, inFolder(c.bStdout ? closeOut : closeIn));
    EXPECT_EQ(r.iStatus, 1);
    EXPECT_EQ(r.sErr, c.bStdout ? "Error: Can not create standard output: Bad file descriptor\n"
                                : "Error: Can not load standard input: Bad file descriptor\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"source.wav"});
  }
  // What info prints is its output: a full one is a failure too.
  const CliResult full = RunCli({"info", sSource}, "", [] {
    const int iFull = open("/dev/full", O_WRONLY);
    return iFull >= 0 && dup2(iFull, STDOUT_FILENO) >= 0;
  });
  EXPECT_EQ(full.iStatus, 1);
  EXPECT_EQ(full.sErr, "Error: Can not create standard output: No space left on device\n");
  // Standard error closed: the work is done all the same.
  const CliResult quiet = RunCli({"rhythm", sSource, "-o", folder / "o.wav", "--period", "0.01", "--seed", "1"},
                                 "", [] { return close(STDERR_FILENO) == 0; });
  EXPECT_EQ(quiet.iStatus, 0);
  EXPECT_EQ(Text(folder / "o.wav").size(), 44u + 2 * 3000);
}

// An empty name opens nothing: said before any work, naming the option.
TEST(CliMessages, EmptyFileNamesAreRefusedByName) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 3000);
  const std::string sOut = folder / "o.wav";
  struct Case {
    std::vector<std::string> words;
    std::string sErr;
  };
  const Case cases[] = {
      {{"envelope", "--from-sound", "", "--period", "0.1", "-o", folder / "o.env"},
       "tamborel-cli envelope: --from-sound needs a file name"},
      {{"envelope", "--from", "", "-o", folder / "o.env"}, "tamborel-cli envelope: --from needs a file name"},
      {{"rhythm", "", "-o", sOut}, "tamborel-cli rhythm: IN needs a file name (- for standard input)"},
      {{"rhythm", sSource, "-o", ""}, "tamborel-cli rhythm: -o needs a file name"},
      {{"rhythm", sSource, "-o", sOut, "--envelope", ""}, "tamborel-cli rhythm: --envelope needs a file name"},
      {{"rhythm", sSource, "-o", sOut, "--preset", ""}, "tamborel-cli rhythm: --preset needs a file name"},
      {{"create", "-o", ""}, "tamborel-cli create: -o needs a file name"},
      {{"info", ""}, "tamborel-cli info: IN needs a file name (- for standard input)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sErr);
    const CliResult r = RunCli(c.words);
    EXPECT_EQ(r.iStatus, 2);
    EXPECT_EQ(r.sErr.substr(0, r.sErr.find('\n')), c.sErr);
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"source.wav"});
}

#ifdef TAMBOREL_PLAIN_ALLOCATOR  // a sanitizer's allocator cannot run out of memory gracefully

// A block file that holds all the 2^31 - 1 values its header claims (16 GiB, sparse), under an address
// space limit: a failed load with its cause, in both programs that read one, and nothing written.
TEST(CliMessages, ABlockFileTooLargeForTheMemoryIsAFailedLoad) {
  TempFolder folder;
  const std::string sSource = WriteSource(folder, "source.wav", 3000);
  const std::string sHuge = folder / "huge.env";
  WriteBytes(sHuge, BlockFileHeader(INT32_MAX));
  ASSERT_EQ(truncate(sHuge.c_str(), 32 + 8 * static_cast<off_t>(INT32_MAX)), 0);
  const auto limit = [] {
    const struct rlimit as = {1ull << 30, 1ull << 30};
    return setrlimit(RLIMIT_AS, &as) == 0;
  };
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"envelope", "--from", sHuge, "-o", folder / "o.env"},
        std::vector<std::string>{"rhythm", sSource, "-o", folder / "o.wav", "--envelope", sHuge}}) {
    SCOPED_TRACE(words[0]);
    const CliResult r = RunCli(words, "", limit);
    EXPECT_EQ(r.iStatus, 1);
    EXPECT_EQ(r.sErr, "Error: Can not load " + sHuge + ": not enough memory\n");
  }
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"huge.env", "source.wav"}));
}

#endif
