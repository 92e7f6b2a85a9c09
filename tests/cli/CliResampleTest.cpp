#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRun.h"
#include "tests/signal/WaveFileBuilder.h"
#include "tests/support/PlainAllocator.h"

using namespace clitest;

namespace {

// Three 16-bit channels of n frames, each its own ramp of steps, the third constant.
std::string ThreeChannels(int n) {
  std::string sData;
  for (int i = 0; i < n; ++i)
    for (int ch = 0; ch < 3; ++ch) {
      const int v = ch == 2 ? 4096 : static_cast<int>(((i + ch * 577) * 7919LL) % 60001) - 30000;
      sData += {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    }
  return wavetest::Wave(1, 3, 44100, 16, sData);
}

}  // namespace

// Resampled channels side by side, pieces of them at a time, give the bytes of one thread: the pass's
// results and a kept sound (a silent pass), with every thread, with some, and with as many as an
// address-space limit leaves.
TEST(CliResample, ChannelsSideBySideGiveTheBytesOfOneThread) {
  TempFolder folder;
  const std::string sIn = folder / "three.wav";
  const std::string sBytes = ThreeChannels(150001);  // several of the resampler's pieces
  WriteBytes(sIn, std::vector<std::uint8_t>(sBytes.begin(), sBytes.end()));
  const auto limited = [] {
    const struct rlimit as = {100u << 20, 100u << 20}, stack = {32u << 20, 32u << 20};
    return setrlimit(RLIMIT_STACK, &stack) == 0 && setrlimit(RLIMIT_AS, &as) == 0;
  };
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--rate", "48000", "--bits", "24"},
        std::vector<std::string>{"--rate", "22050", "--kind", "Amplitude", "--depth", "0", "--channel", "3"}}) {
    SCOPED_TRACE(options[1] + " " + options[3]);
    const auto run = [&](const std::string& sOut, const char* pszThreads, const std::function<bool()>& fnLimit) {
      std::vector<std::string> words = {"rhythm", sIn, "-o", folder / sOut, "--seed", "2"};
      words.insert(words.end(), options.begin(), options.end());
      if (*pszThreads) words.insert(words.end(), {"--threads", pszThreads});
      const CliResult r = RunCli(words, "", fnLimit);
      EXPECT_EQ(r.iStatus, 0) << r.sErr;
      return ReadBytes(folder / sOut);
    };
    const std::vector<std::uint8_t> one = run("one.wav", "1", nullptr);
    ASSERT_GT(one.size(), 44u);
    EXPECT_TRUE(run("three-threads.wav", "3", nullptr) == one);
    EXPECT_TRUE(run("all.wav", "", nullptr) == one);
#ifdef TAMBOREL_PLAIN_ALLOCATOR  // a sanitizer reserves more address space than the limit
    EXPECT_TRUE(run("limited.wav", "15", limited) == one);
#else
    (void)limited;
#endif
  }
}
