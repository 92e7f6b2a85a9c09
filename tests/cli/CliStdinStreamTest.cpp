#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRun.h"
#include "tests/soundfile/LibsndfileFiles.h"

using namespace clitest;

namespace {

// tamborel-cli with standard input from a pipe that a thread feeds the bytes of sInputFile (so that
// nothing can seek it), stdout and stderr captured; fnInChild runs in the child before the program.
CliResult RunPiped(const std::vector<std::string>& words, const std::string& sInputFile,
                   const std::function<void()>& fnInChild = {}) {
  signal(SIGPIPE, SIG_IGN);  // a program that gives up early closes the pipe
  TempFolder capture;
  const std::string sOutFile = capture / "stdout", sErrFile = capture / "stderr";
  ExecArgs args(TAMBOREL_CLI_PATH, words);
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    const int iOut = open(sOutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int iErr = open(sErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (iOut < 0 || iErr < 0) _exit(127);
    dup2(fds[0], STDIN_FILENO);
    dup2(iOut, STDOUT_FILENO);
    dup2(iErr, STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    if (fnInChild) fnInChild();
    execv(args.argv[0], args.argv.data());
    _exit(127);
  }
  close(fds[0]);
  const std::string sInput = Text(sInputFile);
  std::thread feed([&] {
    for (std::size_t n = 0; n < sInput.size();) {
      const ssize_t k = write(fds[1], sInput.data() + n, sInput.size() - n);
      if (k <= 0) break;
      n += static_cast<std::size_t>(k);
    }
    close(fds[1]);
  });
  CliResult result;
  int iWait = 0;
  if (pid > 0 && waitpid(pid, &iWait, 0) == pid && WIFEXITED(iWait)) result.iStatus = WEXITSTATUS(iWait);
  feed.join();
  result.sOut = Text(sOutFile);
  result.sErr = Text(sErrFile);
  return result;
}

// nChannels of integer-valued noise with a slow swell: something for every kind to modulate.
std::vector<std::vector<double>> Noise(int nChannels, int nFrames, double dScale = 1) {
  std::vector<std::vector<double>> values(nChannels, std::vector<double>(nFrames));
  std::uint32_t u = 12345;
  for (int i = 0; i < nFrames; ++i)
    for (int ch = 0; ch < nChannels; ++ch) {
      u = u * 1664525u + 1013904223u;
      const double dSwell = 0.3 + 0.7 * std::fabs(std::sin(i * 0.0002 + ch));
      values[ch][i] = std::round(((static_cast<int>(u >> 16) % 20001) - 10000) * dSwell * dScale);
    }
  return values;
}

void Append32(std::string& s, std::uint32_t u) {
  for (int k = 0; k < 4; ++k) s += static_cast<char>(u >> (8 * k));
}

std::string Chunk(const char* pszId, const std::string& sBody) {
  std::string s(pszId, 4);
  Append32(s, static_cast<std::uint32_t>(sBody.size()));
  return s + sBody + (sBody.size() % 2 ? std::string(1, '\0') : std::string());
}

// A WAV of nFrames (24-bit stereo unless told) whose chunks after the sound hold a title and two cue
// points; sPadding (a JUNK chunk's body) before them when given.
std::string TaggedWave(int nFrames, const std::string& sPadding = "", std::uint32_t nChannels = 2,
                       std::uint32_t nBytes = 3) {
  std::string fmt;
  Append32(fmt, 1 | (nChannels << 16));  // PCM
  Append32(fmt, 44100);
  Append32(fmt, 44100 * nChannels * nBytes);
  Append32(fmt, (nChannels * nBytes) | ((8 * nBytes) << 16));
  std::string data;
  const std::vector<std::vector<double>> noise = Noise(nChannels, nFrames, nBytes == 3 ? 200 : 1);
  for (int i = 0; i < nFrames; ++i)
    for (std::uint32_t ch = 0; ch < nChannels; ++ch) {
      const std::int32_t v = static_cast<std::int32_t>(noise[ch][i]);
      for (std::uint32_t k = 0; k < nBytes; ++k) data += static_cast<char>(v >> (8 * k));
    }
  std::string cue;
  Append32(cue, 2);
  for (std::uint32_t uId : {1u, 2u}) {
    const std::uint32_t uAt = uId * 1000;
    Append32(cue, uId);
    Append32(cue, uAt);
    cue += "data";
    Append32(cue, 0);
    Append32(cue, 0);
    Append32(cue, uAt);
  }
  const std::string body = "WAVE" + Chunk("fmt ", fmt) + Chunk("data", data) +
                           (sPadding.empty() ? "" : Chunk("JUNK", sPadding)) +
                           Chunk("LIST", "INFO" + Chunk("INAM", std::string("After the sound", 16))) +
                           Chunk("cue ", cue);
  std::string riff = "RIFF";
  Append32(riff, static_cast<std::uint32_t>(body.size()));
  return riff + body;
}

void WriteText(const std::string& sPath, const std::string& s) {
  WriteBytes(sPath, std::vector<std::uint8_t>(s.begin(), s.end()));
}

}  // namespace

// Every kind libsndfile reads, piped in, gives the bytes (the output and the envelope) of the same file
// given by its path: also one whose tags and cue points follow a long sound, a FLAC with comments, inputs
// cut short, and a silent one whose second pass reads the input again.
TEST(CliStdinStream, PipedInputGivesTheBytesOfItsFile) {
  TempFolder folder;
  struct Case {
    std::string sInput;
    std::vector<std::string> options;
  };
  std::vector<Case> cases;
  for (const sndtest::Kind& kind : sndtest::ReadableKinds()) {
    const std::string sInput = folder / ("in" + std::to_string(cases.size()) + "." + kind.pszExtension);
    // Long enough that the lossy kinds too are more than the head read before the route is chosen.
    ASSERT_TRUE(sndtest::Write(sInput, kind.iFormat, kind.iRate, Noise(2, kind.nBits ? 30000 : 200000)))
        << sInput;
    // Written in its own container where the program writes it, so that what it carries is carried.
    const std::string sExtension = kind.pszExtension;
    const bool bWritable = sExtension == "wav" || sExtension == "flac" || sExtension == "aiff" ||
                           sExtension == "ogg" || sExtension == "opus" || sExtension == "caf" || sExtension == "au";
    cases.push_back({sInput, {"-o", folder / ("out." + (bWritable ? sExtension : std::string("flac")))}});
  }
  // The chunks after 2 MB of sound: read once the input has ended, past what the opening keeps.
  WriteText(folder / "tagged.wav", TaggedWave(400000));
  cases.push_back({folder / "tagged.wav", {"-o", folder / "out.wav"}});
  cases.push_back({folder / "tagged.wav", {"-o", folder / "out.flac", "--rate", "22050"}});
  WriteText(folder / "short-tagged.wav", TaggedWave(20000));
  cases.push_back({folder / "short-tagged.wav", {"-o", folder / "out.wav", "--channel", "right"}});
  // 16-bit ones the window's reader takes, going to outputs that carry what follows the sound.
  WriteText(folder / "tagged16.wav", TaggedWave(300000, "", 1, 2));
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"-o", folder / "out.flac"}, {"-o", folder / "out.wav", "--bits", "24"},
        {"-o", folder / "out.wav", "--rate", "22050"}, {"-o", folder / "out.flac", "--passes", "2"},
        {"-o", folder / "out.aiff", "--normalize", "off"}})
    cases.push_back({folder / "tagged16.wav", options});
  WriteText(folder / "tagged16-stereo.wav", TaggedWave(100000, "", 2, 2));
  cases.push_back({folder / "tagged16-stereo.wav", {"-o", folder / "out.wav", "--channel", "right", "--bits", "float"}});
  // And after 17 MB of padding: what follows the sound is kept in a file meanwhile.
  WriteText(folder / "padded.wav", TaggedWave(300000, std::string(17 << 20, 'x')));
  cases.push_back({folder / "padded.wav", {"-o", folder / "out.wav"}});
  {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    SNDFILE* pFile = sf_open((folder / "comments.flac").c_str(), SFM_WRITE, &info);
    ASSERT_NE(pFile, nullptr);
    sf_set_string(pFile, SF_STR_TITLE, "Piped");
    sf_set_string(pFile, SF_STR_ARTIST, "Tamborel");
    std::vector<std::int32_t> frames;
    const std::vector<std::vector<double>> noise = Noise(2, 60000);
    for (int i = 0; i < 60000; ++i)
      for (int ch = 0; ch < 2; ++ch) frames.push_back(static_cast<std::int32_t>(noise[ch][i] * 65536));
    ASSERT_EQ(sf_writef_int(pFile, frames.data(), 60000), 60000);
    sf_close(pFile);
  }
  cases.push_back({folder / "comments.flac", {"-o", folder / "out.flac"}});
  cases.push_back({folder / "comments.flac", {"-o", folder / "out.ogg", "--channel", "left"}});
  // Cut short: a WAV mid-frame, a FLAC mid-block.
  const std::string sTagged = Text(folder / "tagged.wav");
  WriteText(folder / "cut.wav", sTagged.substr(0, 1000003));
  cases.push_back({folder / "cut.wav", {"-o", folder / "out.wav", "--bits", "16", "--dither"}});
  const std::string sFlac = Text(folder / "comments.flac");
  WriteText(folder / "cut.flac", sFlac.substr(0, sFlac.size() * 2 / 3));
  cases.push_back({folder / "cut.flac", {"-o", folder / "out.flac"}});
  // Silent: each pass leaves the input as it was, and the next reads it again.
  ASSERT_TRUE(sndtest::Write(folder / "silent.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100,
                             std::vector<std::vector<double>>(2, std::vector<double>(100000, 0.0))));
  cases.push_back({folder / "silent.wav", {"-o", folder / "out.wav", "--passes", "2"}});

  for (const Case& c : cases) {
    std::vector<std::string> words = {"rhythm", c.sInput, "--seed", "5", "--save-envelope", folder / "out.env"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(c.sInput + " " + c.options[1]);
    const CliResult byPath = RunCli(words);
    ASSERT_EQ(byPath.iStatus, 0) << byPath.sErr;
    const std::string& sOut = c.options[1];
    const std::string sPathOut = Text(sOut), sPathEnvelope = Text(folder / "out.env");
    std::filesystem::remove(sOut);
    words[1] = "-";
    const CliResult piped = RunPiped(words, c.sInput);
    ASSERT_EQ(piped.iStatus, 0) << piped.sErr;
    EXPECT_EQ(piped.sErr, byPath.sErr);
    EXPECT_TRUE(Text(sOut) == sPathOut);
    EXPECT_TRUE(Text(folder / "out.env") == sPathEnvelope);
  }
  // What follows the long sound came through.
  RunPiped({"rhythm", "-", "-o", folder / "out.wav"}, folder / "tagged.wav");
  const std::string sOut = Text(folder / "out.wav");
  EXPECT_NE(sOut.find("After the sound"), std::string::npos);
  EXPECT_NE(sOut.find("cue "), std::string::npos);
}

// The pipe's bytes are not copied whole to a temporary file: with files limited to three quarters of the
// input (a 64-bit WAV, twice the size of the pass's values), where a write past the limit ends the
// process, the run still succeeds, with the file's bytes.
TEST(CliStdinStream, NoTemporaryFileTheSizeOfTheInput) {
  TempFolder folder, tmp;
  constexpr int kFrames = 4 << 20;
  const std::string sInput = folder / "long.wav";
  ASSERT_TRUE(sndtest::Write(sInput, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 44100, Noise(2, kFrames)));
  const std::vector<std::string> options = {"-o", folder / "out.wav", "--bits", "16", "--seed", "2"};
  std::vector<std::string> words = {"rhythm", sInput};
  words.insert(words.end(), options.begin(), options.end());
  const CliResult byPath = RunCli(words);
  ASSERT_EQ(byPath.iStatus, 0) << byPath.sErr;
  const std::string sPathOut = Text(folder / "out.wav");
  std::filesystem::remove(folder / "out.wav");
  words[1] = "-";
  const rlim_t nLimit = static_cast<rlim_t>(kFrames) * 16 * 3 / 4;
  const CliResult piped = RunPiped(words, sInput, [&] {
    setenv("TMPDIR", tmp.Path().c_str(), 1);
    const rlimit limit{nLimit, nLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  ASSERT_EQ(piped.iStatus, 0) << piped.sErr;
  EXPECT_TRUE(Text(folder / "out.wav") == sPathOut);
  EXPECT_EQ(tmp.Names(), std::vector<std::string>{});
}

// Input that is no sound, or whose chunks after a long sound cannot be kept (files limited to 4 MB),
// through the pipe: a message, status 1, the old output left as it was.
TEST(CliStdinStream, BadInputLeavesTheOutputAlone) {
  TempFolder folder;
  std::string sGarbage(200000, '\0');
  for (std::size_t i = 0; i < sGarbage.size(); ++i) sGarbage[i] = static_cast<char>((i * 2654435761u) >> 13);
  WriteText(folder / "garbage", sGarbage);
  ASSERT_TRUE(sndtest::Write(folder / "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, Noise(2, 100000)));
  WriteText(folder / "header.flac", Text(folder / "flac").substr(0, 8300) + std::string(70000, '\0'));
  WriteText(folder / "padded.wav", TaggedWave(300000, std::string(17 << 20, 'x')));
  const struct {
    std::string sInput, sErr;
    rlim_t nFileLimit;
  } cases[] = {
      {folder / "garbage", "Error: Can not load standard input: format not recognised\n", RLIM_INFINITY},
      {folder / "header.flac", "Error: Can not load standard input: no sound data\n", RLIM_INFINITY},
      {folder / "padded.wav",
       "Error: Can not load standard input: what follows its sound could not be kept: File too large\n", 4 << 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sInput);
    WriteText(folder / "out.flac", "old");
    const CliResult r = RunPiped({"rhythm", "-", "-o", folder / "out.flac"}, c.sInput, [&] {
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
      const rlimit limit{c.nFileLimit, c.nFileLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(r.iStatus, 1);
    EXPECT_EQ(r.sErr, c.sErr);
    EXPECT_TRUE(Text(folder / "out.flac") == "old");
  }
}
