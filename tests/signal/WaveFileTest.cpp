/*
 * Checks how WaveSignal reads and writes WAV files, byte for byte, along with ReadWaveHeader,
 * FindTag and WaveReaderTakes. A typical load test builds a byte string with the wavetest helpers,
 * writes it into a scratch folder through LoadBytes, and compares the samples, the rate and the
 * recorded messages. Which channel of a stereo file is taken comes from a scripted answer, and
 * iChannelToUse carries the last choice from one load to the next. The save tests compare the
 * folder's listing and the old file's contents before and after, so that a refused save is seen to
 * leave no trace.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "signal/WaveFile.h"
#include "signal/WaveSignal.h"
#include "tests/signal/WaveFileBuilder.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/ScriptedChannelChoice.h"
#include "tests/support/Unprivileged.h"

using namespace wavetest;
namespace fs = std::filesystem;

namespace {

// Widens the 16-bit samples to int, so that they compare with plain lists of numbers. It reads
// GetLength() samples in one run from GetData(0); a signal of length 0 gives an empty vector.
std::vector<int> SamplesOf(WaveSignal& s) {
  return std::vector<int>(s.GetData(0), s.GetData(0) + s.GetLength());
}

class WaveFileTest : public ::testing::Test {
 protected:
  // iChannelToUse is a global that outlives a test, and loading changes it. Without the reset, the
  // default button seen by one test would depend on the test that ran before.
  void SetUp() override { iChannelToUse = 0; }

  // Loads a file with the given bytes into a fresh signal.
  bool LoadBytes(const std::string& sName, const std::string& sBytes, WaveSignal& s) {
    // The path is kept because the error messages and the channel question name it, and the tests
    // compare against that text. Loading a second time under the same name overwrites the file.
    m_sFile = m_Folder.Write(sName, sBytes);
    return s.Load(m_sFile.c_str());
  }

  // The bare names in the folder, sorted because directory_iterator promises no order. Any
  // leftover temporary file shows up as an extra name.
  std::vector<std::string> Files() const {
    std::vector<std::string> v;
    for (const fs::directory_entry& e : fs::directory_iterator(m_Folder.Path()))
      v.push_back(e.path().filename());
    std::sort(v.begin(), v.end());
    return v;
  }

  ScratchFolder m_Folder;
  // Neither this nor m_Choice is handed to a signal; the tests only read back what they have
  // recorded. Entries pile up during a test, so a loop over cases has to clear them before each
  // exact comparison.
  RecordingMessages m_Messages;
  ScriptedChannelChoice m_Choice;
  std::string m_sFile;
};

// A signal of n samples i * 7 - 3000 (wrapping in 16 bits) at the given rate.
void FillRamp(WaveSignal& s, int n, int iRate) {
  // The length comes first, as GetData(i) is written through right after. The ramp first wraps at
  // i = 5110, where 32770 becomes -32766, so longer signals hold both signs and large jumps.
  s.SetLength(n);
  s.SetMonoFormat(iRate);
  for (int i = 0; i < n; ++i) *s.GetData(i) = static_cast<std::int16_t>(i * 7 - 3000);
}

TEST_F(WaveFileTest, SavedHeaderIsByteExact) {
  struct Case {
    int nSamples;
    std::string sHeader;
  };
  // For 441000 samples the data takes 882000 bytes, and the RIFF size is 882036: the 44-byte
  // header less its first 8 bytes, plus the data. The byte rate is 44100 * 2 = 88200. With no
  // samples the sizes are 36 and 0.
  const Case cases[] = {
      {441000, "RIFF" + Le32(882036) + "WAVEfmt " + Le32(16) + Le16(1) + Le16(1) + Le32(44100) + Le32(88200) +
                   Le16(2) + Le16(16) + "data" + Le32(882000)},
      {0, "RIFF" + Le32(36) + "WAVEfmt " + Le32(16) + Le16(1) + Le16(1) + Le32(44100) + Le32(88200) +
              Le16(2) + Le16(16) + "data" + Le32(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nSamples);
    WaveSignal s(nullptr);
    FillRamp(s, c.nSamples, 44100);
    const std::string sFile = (m_Folder.Path() / "out.wav").string();
    ASSERT_TRUE(s.Save(sFile.c_str()));
    const std::string sBytes = ReadBytes(sFile);
    // Both cases save under one name, so the second must also cut the 882044 bytes of the first
    // down to 44, with no old tail left.
    ASSERT_EQ(sBytes.size(), 44u + 2u * c.nSamples);
    EXPECT_EQ(sBytes.substr(0, 44), c.sHeader);
    for (int i = 0; i < c.nSamples; i += 4321)
      ASSERT_EQ(sBytes.substr(44 + 2 * i, 2), Le16(static_cast<std::uint16_t>(i * 7 - 3000))) << i;

    std::ostringstream os;
    EXPECT_TRUE(s.WriteTo(os));
    EXPECT_EQ(os.str(), sBytes);
    // A stream that is already bad accepts nothing, and WriteTo has to report that through its
    // result even when there are no samples to write.
    std::ostringstream broken;
    broken.setstate(std::ios::badbit);
    EXPECT_FALSE(s.WriteTo(broken));
  }
  EXPECT_TRUE(m_Messages.m_Entries.empty());
  EXPECT_EQ(Files(), (std::vector<std::string>{"out.wav"}));  // no temporary file left behind
}

TEST_F(WaveFileTest, SaveAndLoadRoundTrip) {
  WaveSignal s(nullptr);
  FillRamp(s, 70000, 22050);  // more than one piece
  const std::string sFile = (m_Folder.Path() / "round.wav").string();
  ASSERT_TRUE(s.Save(sFile.c_str()));
  WaveSignal t(nullptr);
  ASSERT_TRUE(t.Load(sFile.c_str()));
  EXPECT_EQ(SamplesOf(t), SamplesOf(s));
  EXPECT_EQ(t.GetSampleRate(), 22050);
  EXPECT_TRUE(m_Messages.m_Entries.empty());
}

TEST_F(WaveFileTest, EightBitMonoLoadsAndSavesAsSixteenBit) {
  WaveSignal s(nullptr);
  ASSERT_TRUE(LoadBytes("u8.wav", Wave(1, 1, 11025, 8, std::string("\x80\xFF\x00", 3)), s));
  // Eight-bit samples are unsigned with their middle at 128, and each becomes (value - 128) * 256:
  // 0x80 gives 0, 0xFF gives 127 * 256 = 32512, 0x00 gives -32768. The three bytes are followed by
  // a pad byte, which must not turn into a fourth sample.
  EXPECT_EQ(SamplesOf(s), (std::vector<int>{0, 32512, -32768}));
  EXPECT_EQ(s.GetSampleRate(), 11025);
  const std::string sOut = (m_Folder.Path() / "u8-saved.wav").string();
  ASSERT_TRUE(s.Save(sOut.c_str()));
  const std::string sBytes = ReadBytes(sOut);
  // Bytes 28 to 35 hold the byte rate, the frame size and the bits per sample. They must describe
  // the 16-bit data written, 11025 * 2 = 22050, and not the 8-bit file that was read.
  EXPECT_EQ(sBytes.substr(28, 8), Le32(22050) + Le16(2) + Le16(16));
  EXPECT_EQ(sBytes.substr(44), Samples16({0, 32512, -32768}));
}

TEST_F(WaveFileTest, StereoAsksForTheChannelAndKeepsIt) {
  // The left channel holds 1, 2, 3 and the right one the same numbers negated, so the sign of the
  // result tells which was taken. The two bytes "xy" are half a frame and must be dropped.
  const std::string sWave = Wave(1, 2, 48000, 16, Samples16({1, -1, 2, -2, 3, -3}) + "xy");
  for (ScriptedChannelChoice::Button eButton : {ScriptedChannelChoice::Left, ScriptedChannelChoice::Right}) {
    m_Choice.Answer(eButton);
    WaveSignal s(nullptr);
    ASSERT_TRUE(LoadBytes("stereo16.wav", sWave, s));
    const int iSign = eButton == ScriptedChannelChoice::Left ? 1 : -1;
    EXPECT_EQ(SamplesOf(s), (std::vector<int>{iSign, 2 * iSign, 3 * iSign}));  // size 14 / 4 = 3 frames
    // The format describes the samples kept, hence one channel after a stereo load. The plus makes
    // a plain value of the field, as EXPECT_EQ binds its arguments by reference.
    EXPECT_EQ(+s.GetFormat().nChannels, 1);
    EXPECT_EQ(s.GetSampleRate(), 48000);
  }
  ASSERT_EQ(m_Choice.m_Questions.size(), 2u);
  EXPECT_EQ(m_Choice.m_Questions[0].sFileName, m_sFile);
}

TEST_F(WaveFileTest, FourChannelEightBitTakesTheFirstWithoutAsking) {
  // Starts from the second channel, so that the 0 expected at the end can only come from the load.
  // The first channel holds 0x81 and 0x7F, which become 256 and -256; the others hold 0x00 and
  // 0xFF, so a wrong channel would give -32768 or 32512.
  iChannelToUse = 1;
  WaveSignal s(nullptr);
  ASSERT_TRUE(
      LoadBytes("quad8.wav", Wave(1, 4, 8000, 8, std::string("\x81\x00\x00\x00\x7F\xFF\xFF\xFF", 8)), s));
  EXPECT_EQ(SamplesOf(s), (std::vector<int>{256, -256}));
  EXPECT_TRUE(m_Choice.m_Questions.empty());
  EXPECT_EQ(iChannelToUse, 0);
}

TEST_F(WaveFileTest, DefaultButtonIsTheChannelNotUsedLastTime) {
  const std::string sStereo = Wave(1, 2, 8000, 16, Samples16({1, 2}));
  const std::string sMono = Wave(1, 1, 8000, 16, Samples16({1}));
  using B = ScriptedChannelChoice::Button;
  // Loads in turn, with the answer given to each stereo file.
  const std::vector<std::pair<const std::string*, B>> loads = {{&sStereo, B::Right},
                                                               {&sStereo, B::Left},
                                                               {&sStereo, B::Right},
                                                               {&sMono, B::Left},
                                                               {&sStereo, B::Left}};
  for (const auto& [pBytes, eAnswer] : loads) {
    // Only the stereo files get an answer: five loads leave four questions.
    if (pBytes == &sStereo) m_Choice.Answer(eAnswer);
    WaveSignal s(nullptr);
    ASSERT_TRUE(LoadBytes("seq.wav", *pBytes, s));
  }
  std::vector<B> defaults;
  for (const auto& q : m_Choice.m_Questions) defaults.push_back(q.eDefault);
  // From channel 0 the first default is Right. The answers Right and Left then make it Left and
  // Right. The third answer is Right again, which alone would make the next default Left, but the
  // mono load in between sets the channel back to the first, so it is Right.
  EXPECT_EQ(defaults, (std::vector<B>{B::Right, B::Left, B::Right, B::Right}));
}

TEST_F(WaveFileTest, StrangeKindsOfData) {
  struct Case {
    const char* pszName;
    std::string sBytes;
    bool bAsks;
  };
  // The 24-bit stereo file is refused only after the channel question, while the mono one asks
  // nothing. The rate 0x80000000 does not fit a signed 32-bit int. The extensible float file
  // declares 16 bits, a size that loads elsewhere, so its sub-format tag is what must get it
  // refused.
  const Case cases[] = {
      {"s24-mono.wav", Wave(1, 1, 44100, 24, std::string(6, '\1')), false},
      {"s24-stereo.wav", Wave(1, 2, 44100, 24, std::string(12, '\1')), true},
      {"rate0.wav", Wave(1, 1, 0, 16, Samples16({1, 2})), false},
      {"rate-huge.wav", Wave(1, 1, 0x80000000u, 16, Samples16({1, 2})), false},
      {"no-channels.wav", Wave(1, 0, 8000, 16, Samples16({1, 2})), false},
      {"mulaw.wav", Wave(7, 1, 8000, 8, std::string("\x12\x34\x56\x78", 4)), false},
      {"float.wav", Wave(3, 1, 44100, 32, std::string(8, '\1')), false},
      {"ext-float.wav",
       Riff(Chunk("fmt ", ExtensibleFields(1, 44100, 16, 3)) + Chunk("data", Samples16({1}))), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    m_Messages.m_Entries.clear();
    m_Choice.m_Questions.clear();
    WaveSignal s(nullptr);
    EXPECT_FALSE(LoadBytes(c.pszName, c.sBytes, s));
    EXPECT_EQ(m_Messages.Errors(), (std::vector<std::string>{"Strange kind of data!"}));
    EXPECT_EQ(m_Choice.m_Questions.size(), c.bAsks ? 1u : 0u);
    // A refused load leaves the signal without samples, not with a part of them.
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetData(0), nullptr);
  }
}

TEST_F(WaveFileTest, ExtensiblePcmLoads) {
  WaveSignal s(nullptr);
  // The format tag here is 0xFFFE; that the data is PCM is told only by the sub-format tag further
  // on in the record.
  ASSERT_TRUE(LoadBytes(
      "ext-pcm.wav",
      Riff(Chunk("fmt ", ExtensibleFields(1, 32000, 16, 1)) + Chunk("data", Samples16({5, -6}))), s));
  EXPECT_EQ(SamplesOf(s), (std::vector<int>{5, -6}));
}

TEST_F(WaveFileTest, UnreadableFilesCanNotLoad) {
  const std::string sFmt = Chunk("fmt ", FormatFields(1, 1, 8000, 16));
  struct Case {
    const char* pszName;
    std::string sBytes;
    const char* pszCause = nullptr;  // what the message adds, where the case is about it
  };
  // Files that state a cause have a readable format but not one whole frame: half-a-frame.wav has
  // 3 bytes where a stereo 16-bit frame takes 4. The size 0x80000000 in negative.wav is below zero
  // when read as a signed 32-bit number.
  const Case cases[] = {
      {"empty-data.wav", Wave(1, 1, 8000, 16, ""), "no sound data"},
      // Data declared but none there, or less than a frame.
      {"claims-none.wav", Riff(sFmt) + "data" + Le32(2000), "no sound data"},
      {"claims-2gb.wav", Riff(sFmt) + "data" + Le32(0x7FFFFFF0u), "no sound data"},
      {"half-a-frame.wav", Riff(Chunk("fmt ", FormatFields(1, 2, 8000, 16))) + "data" + Le32(8) + "abc",
       "no sound data"},
      {"no-data.wav", Riff(sFmt)},
      {"no-fmt.wav", Riff(Chunk("data", Samples16({1, 2})))},
      {"tiny.wav", "RIF"},
      {"zero-bytes.wav", ""},
      // Not a RIFF list; the head search finds "data" 4 bytes before the end: no room for its size.
      {"size-cut.wav", "fmt " + FormatFields(1, 1, 8000, 16) + "data" + std::string(3, '\1')},
      // The format fields run past the end of the file.
      {"fmt-cut.wav", "RIFX" + Le32(0) + "WAVEdata" + Le32(2) + "zzfmt " + Le32(16) + Le16(1) + Le16(1)},
      {"negative.wav", Riff(sFmt + "data" + Le32(0x80000000u) + Samples16({1, 2}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    m_Messages.m_Entries.clear();
    WaveSignal s(nullptr);
    EXPECT_FALSE(LoadBytes(c.pszName, c.sBytes, s));
    EXPECT_EQ(m_Messages.Errors(), (std::vector<std::string>{"Can not load " + m_sFile}));
    if (c.pszCause) {
      EXPECT_EQ(m_Messages.Causes(), std::vector<std::string>{c.pszCause});
    }
    EXPECT_EQ(s.GetData(0), nullptr);
    // WaveReaderTakes has to agree with Load and turn down each of these files too.
    EXPECT_FALSE(WaveReaderTakes(m_sFile.c_str(), nullptr));
  }

  m_Messages.m_Entries.clear();
  WaveSignal s(nullptr);
  const std::string sMissing = (m_Folder.Path() / "missing.wav").string();
  EXPECT_FALSE(s.Load(sMissing.c_str()));
  EXPECT_FALSE(s.Load(m_Folder.Path().c_str()));  // a folder
  // An empty or null name fails without a message: four loads fail here, but only the missing file
  // and the folder are reported.
  EXPECT_FALSE(s.Load(""));
  EXPECT_FALSE(s.Load(nullptr));
  EXPECT_EQ(m_Messages.Errors(), (std::vector<std::string>{"Can not load " + sMissing,
                                                           "Can not load " + m_Folder.Path().string()}));
  // The boxes show their texts alone; the causes travel beside them.
  EXPECT_EQ(m_Messages.Causes(), (std::vector<std::string>{"No such file or directory", "not a regular file"}));
  m_Messages.m_Entries.clear();
  EXPECT_FALSE(LoadBytes("words.wav", "just words", s));
  EXPECT_FALSE(LoadBytes("empty-data.wav", Wave(1, 1, 8000, 16, ""), s));
  EXPECT_EQ(m_Messages.Causes(), (std::vector<std::string>{"not a WAV file", "no sound data"}));
}

// Chunk layouts the walk or the head search must see through.
TEST_F(WaveFileTest, ChunkLayouts) {
  const std::string sFmt = Chunk("fmt ", FormatFields(1, 1, 8000, 16));
  const std::string sData = Chunk("data", Samples16({100, -200, 300}));
  struct Case {
    const char* pszName;
    std::string sBytes;
  };
  // In list-data.wav a plain search for "data" would stop inside "metadata" and take "zz" for the
  // sound. In list-fmt.wav it would read tag 7 from the comment. In unaligned.wav "fmt " starts at
  // byte 23, but a walk that skips the pad byte lands on 24 and misses it.
  const Case cases[] = {
      // A comment holding the text "data" (with a plausible size after it) before the real chunk.
      {"list-data.wav",
       Riff(sFmt + Chunk("LIST", "INFOICMT" + Le32(14) + "metadata" + Le32(2) + "zz") + sData)},
      // A comment holding "fmt " before the real format chunk.
      {"list-fmt.wav", Riff(Chunk("LIST", "INFOICMTfmt " + FormatFields(7, 2, 1, 24)) + sFmt + sData)},
      {"after-9000.wav", Riff(sFmt + Chunk("junk", std::string(9000, 'x')) + sData)},
      {"odd-chunk.wav", Riff(Chunk("junk", "abc") + sFmt + sData)},  // padded: the walk finds "fmt "
      // An odd-sized chunk without its pad byte: "fmt " is unaligned, the head search finds it.
      {"unaligned.wav", Riff("junk" + Le32(3) + "abc" + sFmt + sData)},
      {"fmt-after-data.wav", Riff(sData + sFmt)},
      {"long-fmt.wav", Riff(Chunk("fmt ", FormatFields(1, 1, 8000, 16) + Le16(0)) + sData)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    WaveSignal s(nullptr);
    EXPECT_TRUE(LoadBytes(c.pszName, c.sBytes, s));
    EXPECT_EQ(SamplesOf(s), (std::vector<int>{100, -200, 300}));
    EXPECT_EQ(s.GetSampleRate(), 8000);
  }
  EXPECT_TRUE(m_Messages.m_Entries.empty());
}

// More data declared than the file holds: the frames present, no more.
TEST_F(WaveFileTest, TruncatedFilesHoldTheFramesPresent) {
  const std::string sFmt = Chunk("fmt ", FormatFields(1, 1, 8000, 16));
  struct Case {
    const char* pszName;
    std::uint32_t nDeclared;
    std::string sPresent;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"cut.wav", 100, Samples16({1, 2, 3}) + "z", {1, 2, 3}},
      {"claims-2gb.wav", 0x7FFFFFF0u, Samples16({-4, 5}), {-4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    WaveSignal s(nullptr);
    // The RIFF size covers only the format chunk, so the data chunk lies beyond the end it states
    // and must be found all the same. In cut.wav 7 of 100 declared bytes are present: three
    // samples and a stray byte.
    EXPECT_TRUE(LoadBytes(c.pszName, Riff(sFmt) + "data" + Le32(c.nDeclared) + c.sPresent, s));
    EXPECT_EQ(SamplesOf(s), c.expected);
  }
  EXPECT_TRUE(m_Messages.m_Entries.empty());
}

// A long mono file, read in parts side by side, with more data declared than present and a stray byte at
// the end: every frame present, in place.
TEST_F(WaveFileTest, LongMonoFileLoadsWhole) {
  // 4194307 samples, three more than a power of two, so that equal parts of such a size do not
  // cover the whole length.
  const int n = 4 * (1 << 20) + 3;
  std::string sData;
  sData.reserve(2 * static_cast<std::size_t>(n) + 1);
  for (int i = 0; i < n; ++i) sData += Le16(static_cast<unsigned>(i * 7 - 3000) & 0xFFFF);
  const std::string sBytes = Riff(Chunk("fmt ", FormatFields(1, 1, 44100, 16))) + "data" +
                             Le32(2 * static_cast<std::uint32_t>(n) + 2000) + sData + "z";
  // Written directly, since m_Folder.Write would also copy these 8 MB into the corpus folder when
  // one is set.
  const fs::path file = m_Folder.Path() / "long.wav";
  std::ofstream(file, std::ios::binary).write(sBytes.data(), static_cast<std::streamsize>(sBytes.size()));
  WaveSignal s(nullptr);
  ASSERT_TRUE(s.Load(file.c_str()));
  ASSERT_EQ(s.GetLength(), n);
  // Mismatches are counted and checked once, or a broken load could print millions of failures.
  int nWrong = 0;
  for (int i = 0; i < n; ++i) nWrong += *s.GetData(i) != static_cast<std::int16_t>(i * 7 - 3000);
  EXPECT_EQ(nWrong, 0);
}

TEST_F(WaveFileTest, ReadWaveHeaderAndFindTag) {
  const std::string sFile = m_Folder.Write(
      "hdr.wav",
      Riff(Chunk("junk", "abc") + Chunk("fmt ", FormatFields(1, 2, 8000, 8)) + Chunk("data", "abcdef")));
  WAVEFORMATEX f{};
  int iOffset = -1;
  // The result is the size of the data in bytes. The offset is that of the first data byte, 56: 12
  // for the RIFF head, 12 for "junk" with its pad byte, 24 for the format chunk and 8 for the data
  // chunk's tag and size.
  EXPECT_EQ(ReadWaveHeader(sFile.c_str(), &f, &iOffset), 6);
  EXPECT_EQ(iOffset, 12 + 12 + 24 + 8);
  EXPECT_EQ(+f.nChannels, 2);
  EXPECT_EQ(+f.nSamplesPerSec, 8000u);
  EXPECT_EQ(+f.wBitsPerSample, 8);
  EXPECT_EQ(ReadWaveHeader((m_Folder.Path() / "none.wav").c_str(), &f, nullptr), 0);

  const char buffer[] = "xxdataxdata";
  // FindTag gives the position just after the tag: the first "data" starts at 2, so the result is
  // 6. A hit is therefore at least 4, which leaves 0 free to mean not found. The last argument is
  // the number of starting positions tried.
  EXPECT_EQ(FindTag(buffer, "data", 8), 6);
  EXPECT_EQ(FindTag(buffer, "data", 2), 0);  // positions 0 and 1 only
  EXPECT_EQ(FindTag(buffer, "fmt ", 8), 0);
}

class WaveSaveTest : public WaveFileTest {
 protected:
  void SetUp() override {
    WaveFileTest::SetUp();
    FillRamp(m_Signal, 10000, 44100);
    m_sTarget = m_Folder.Write("old.wav", "old contents");
  }

  // The save fails with the message, and the folder holds what it held before.
  void ExpectRefused(const std::string& sFile) {
    // Listed before the save, so that a temporary file left by the failed attempt shows as a
    // difference. The message list is compared whole, so it has to be empty when this is called.
    const std::vector<std::string> before = Files();
    EXPECT_FALSE(m_Signal.Save(sFile.c_str()));
    EXPECT_EQ(m_Messages.Errors(), (std::vector<std::string>{"Can not create " + sFile}));
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(ReadBytes(m_sTarget), "old contents");
  }

  // As an ordinary user, root included (root may write anything): the save runs in a child that is one,
  // in the folder handed to that user. The save's result and error messages, one a line.
  std::string SaveAsUser(const std::string& sFile) {
    // A failed change of owner returns a text that matches no expected result, so the test fails
    // instead of passing for the wrong reason.
    if (!unprivileged::GiveToUser(m_Folder.Path()) || !unprivileged::GiveToUser(m_sTarget)) return "chown failed";
    // The outcome travels back as text, because what the child records in m_Messages stays in the
    // child.
    return unprivileged::Run([&] {
      std::string s = m_Signal.Save(sFile.c_str()) ? "saved" : "refused";
      for (const std::string& sError : m_Messages.Errors()) s += "\n" + sError;
      return s;
    });
  }

  WaveSignal m_Signal{nullptr};
  std::string m_sTarget;
};

// The missing folder must not be created either, as Files() would then list it.
TEST_F(WaveSaveTest, IntoAMissingFolder) { ExpectRefused((m_Folder.Path() / "nowhere" / "x.wav").string()); }

TEST_F(WaveSaveTest, OverAReadOnlyFile) {
  // Renaming a new file over this one needs write permission only on the folder, so it would
  // succeed. The save therefore has to respect the permissions of the file itself.
  chmod(m_sTarget.c_str(), 0444);
  const std::vector<std::string> before = Files();
  EXPECT_EQ(SaveAsUser(m_sTarget), "refused\nCan not create " + m_sTarget);
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(ReadBytes(m_sTarget), "old contents");
}

// A new file cannot be made there; a file we may write is written in place, as nothing can be renamed.
TEST_F(WaveSaveTest, IntoAReadOnlyFolder) {
  // Without write permission no entry can be added, renamed or removed here. ~ScratchFolder gives
  // the owner's rights back before it deletes.
  chmod(m_Folder.Path().c_str(), 0555);
  const std::string sNew = (m_Folder.Path() / "new.wav").string();
  EXPECT_EQ(SaveAsUser(sNew), "refused\nCan not create " + sNew);
  EXPECT_EQ(Files(), std::vector<std::string>{"old.wav"});
  EXPECT_EQ(SaveAsUser(m_sTarget), "saved");
  EXPECT_EQ(ReadBytes(m_sTarget).size(), 44u + 20000u);
  EXPECT_EQ(Files(), std::vector<std::string>{"old.wav"});
}

// A write that fails part way (the file-size limit stands in for a full disk) keeps the old file.
TEST_F(WaveSaveTest, WhenAWriteFails) {
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  // The signal needs 44 + 20000 bytes, so the limit strikes after the writing has begun. Only the
  // soft limit is lowered, which lets the old value be restored without privileges.
  small.rlim_cur = 4096;
  // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that Save
  // can report, so it must be ignored before the limit is set and put back only after the limit is
  // lifted.
  void (*pOldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ExpectRefused(m_sTarget);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, pOldHandler);

  m_Messages.m_Entries.clear();
  EXPECT_FALSE(m_Signal.Save("/dev/full"));  // a device is written in place, and this one is full
  EXPECT_EQ(m_Messages.Errors(), (std::vector<std::string>{"Can not create /dev/full"}));
  EXPECT_EQ(m_Messages.Causes(), (std::vector<std::string>{"No space left on device"}));
}

TEST_F(WaveSaveTest, KeepsPermissionsAndFollowsLinks) {
  chmod(m_sTarget.c_str(), 0640);
  const fs::path link = m_Folder.Path() / "link.wav";
  // The link's target is relative to the link's own folder. Save is given the link's path: a
  // rename onto that path would replace the link and leave old.wav as it was, which the next
  // checks rule out.
  fs::create_symlink("old.wav", link);
  ASSERT_TRUE(m_Signal.Save(link.c_str()));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(m_sTarget).size(), 44u + 20000u);
  struct stat st;
  ASSERT_EQ(stat(m_sTarget.c_str(), &st), 0);
  // The mask drops the file-type bits of st_mode. A newly made file takes its mode from the umask,
  // so 0640 survives a replacement only if it is carried over.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Files(), (std::vector<std::string>{"link.wav", "old.wav"}));
  EXPECT_TRUE(m_Messages.m_Entries.empty());
}

}  // namespace
